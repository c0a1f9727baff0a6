# Mends for known faults of the framework (Debian's JUCE 7.0.5), applied at configure time.
#
# vellmox_patch_framework_module(<module> <out_var>) copies the framework module <module> into the
# build tree, applies every cmake/patches/<module>/*.patch to it (in name order) and sets <out_var>
# to the copy's folder, which lies alone in a folder of its own (an include root for the copy). Configuring fails when a patch no longer applies exactly. Each patch file
# opens with a note naming the fault it mends. The copy keeps the module's layout, so that its
# units find the headers they include by relative path; files are rewritten only when their
# content changes, so a new configure run rebuilds nothing that stayed the same.
find_program(VELLMOX_PATCH_EXECUTABLE patch REQUIRED)

function(vellmox_patch_framework_module module out_var)
    set(source "${JUCE_MODULES_DIR}/${module}")
    set(stage "${CMAKE_BINARY_DIR}/framework-patches/stage")
    set(patched "${CMAKE_BINARY_DIR}/framework-patches/${module}/${module}")
    file(GLOB patches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/patches/${module}/*.patch")
    list(SORT patches)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    file(REMOVE_RECURSE "${stage}/${module}")
    file(COPY "${source}" DESTINATION "${stage}")

    foreach(patch_file IN LISTS patches)
        # No fuzz: a patch whose context changed in a newer framework must be looked at again.
        execute_process(
            COMMAND "${VELLMOX_PATCH_EXECUTABLE}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -d "${stage}/${module}" -i "${patch_file}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "The framework patch ${patch_file} no longer applies to ${source}:\n${output}")
        endif()
    endforeach()

    file(GLOB_RECURSE files RELATIVE "${stage}/${module}" "${stage}/${module}/*")
    foreach(file_name IN LISTS files)
        configure_file("${stage}/${module}/${file_name}" "${patched}/${file_name}" COPYONLY)
    endforeach()
    file(REMOVE_RECURSE "${stage}/${module}")

    set(${out_var} "${patched}" PARENT_SCOPE)
endfunction()

# The VST3 client that every module built here compiles (cmake/Vst3Module.cmake). Its units also
# include the client's headers by the module's name: those must come from the same copy.
vellmox_patch_framework_module(juce_audio_plugin_client VELLMOX_JUCE_CLIENT_DIR)
get_filename_component(VELLMOX_JUCE_CLIENT_INCLUDE_ROOT "${VELLMOX_JUCE_CLIENT_DIR}" DIRECTORY)

# The framework's audio-processors unit, which includes the VST3 hosting, compiled from the patched
# copy in place of the framework's own (every other unit still includes the framework's headers,
# which the patches leave as they are).
vellmox_patch_framework_module(juce_audio_processors vellmox_patched_audio_processors)
get_target_property(vellmox_audio_processor_sources juce_audio_processors INTERFACE_SOURCES)
list(TRANSFORM vellmox_audio_processor_sources
    REPLACE "^${JUCE_MODULES_DIR}/juce_audio_processors/" "${vellmox_patched_audio_processors}/")
set_property(TARGET juce_audio_processors PROPERTY INTERFACE_SOURCES ${vellmox_audio_processor_sources})

# The event loop unit likewise, from its patched copy (its headers stay the framework's own).
vellmox_patch_framework_module(juce_events vellmox_patched_events)
get_target_property(vellmox_events_sources juce_events INTERFACE_SOURCES)
list(TRANSFORM vellmox_events_sources
    REPLACE "^${JUCE_MODULES_DIR}/juce_events/" "${vellmox_patched_events}/")
set_property(TARGET juce_events PROPERTY INTERFACE_SOURCES ${vellmox_events_sources})

# The patched units are framework units like the others (see vellmox_framework_units_unchecked).
if(vellmox_unchecked_framework_units)
    file(GLOB vellmox_patched_units
        "${VELLMOX_JUCE_CLIENT_DIR}/juce_*.cpp" "${vellmox_patched_audio_processors}/juce_*.cpp"
        "${vellmox_patched_events}/juce_*.cpp")
    list(APPEND vellmox_unchecked_framework_units ${vellmox_patched_units})
endif()
