# The Windows bundle as a host and the outside validators see it (included by tests/CMakeLists.txt
# in the Windows build).
set(vellmox_windows_bundle "${CMAKE_BINARY_DIR}/product/Vellmox FX.vst3")
set(vellmox_windows_checks "${CMAKE_CURRENT_LIST_DIR}")

add_test(NAME windows_bundle_layout
         COMMAND bash "${vellmox_windows_checks}/check-bundle.sh" "${vellmox_windows_bundle}" "${CMAKE_OBJDUMP}"
                 "${CMAKE_SOURCE_DIR}/resources/Presets")
set_tests_properties(windows_bundle_layout PROPERTIES LABELS "plugin;windows" TIMEOUT 60)

if(VELLMOX_WINDOWS_TEST_TOOLS)
    foreach(check IN ITEMS validator pluginval)
        add_test(NAME windows_${check}
                 COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh" --own
                         bash "${vellmox_windows_checks}/run-${check}.sh" "${VELLMOX_WINDOWS_TEST_TOOLS}/${check}.exe"
                         "${vellmox_windows_bundle}")
        set_tests_properties(windows_${check} PROPERTIES LABELS "plugin;windows" TIMEOUT 1200)
    endforeach()
endif()
