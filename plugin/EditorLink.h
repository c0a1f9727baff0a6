#pragma once

// Gives every VellmoxProcessor its editor: the one place that knows both the processor and the
// editor. The module's factory function calls it before it makes a processor; so does a test
// program that opens editors. Idempotent.
void linkEditorToProcessors();
