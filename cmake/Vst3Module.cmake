# vellmox_add_vst3_module(<target> PRODUCT_NAME <name> OUTPUT_DIR <dir> SOURCES ... DEFINITIONS ...)
#
# Builds a VST3 bundle "<dir>/<name>.vst3/Contents/x86_64-linux/<name>.so" (Linux) or
# "<dir>/<name>.vst3/Contents/x86_64-win/<name>.vst3" (a Windows DLL) from the given
# sources, the framework's VST3 client and the project's static library. The DEFINITIONS are the
# client's plug-in settings (JucePlugin_*); everything else comes from vellmox_core.
# The client is compiled from a patched copy (cmake/FrameworkPatches.cmake sets VELLMOX_JUCE_CLIENT_DIR).
include("${CMAKE_CURRENT_LIST_DIR}/FrameworkPatches.cmake")

function(vellmox_add_vst3_module target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;OUTPUT_DIR" "SOURCES;DEFINITIONS;LIBRARIES" ${ARGN})
    add_library(${target} MODULE
        ${ARG_SOURCES}
        "${VELLMOX_JUCE_CLIENT_DIR}/juce_audio_plugin_client_VST3.cpp"
        "${VELLMOX_JUCE_CLIENT_DIR}/juce_audio_plugin_client_utils.cpp")
    target_link_libraries(${target} PRIVATE vellmox_core ${ARG_LIBRARIES})
    target_include_directories(${target} BEFORE PRIVATE "${VELLMOX_JUCE_CLIENT_INCLUDE_ROOT}")
    vellmox_framework_units_unchecked(${target})
    target_compile_definitions(${target} PRIVATE
        JucePlugin_Build_VST3=1
        JucePlugin_Build_VST=0
        JucePlugin_Build_AU=0
        JucePlugin_Build_AUv3=0
        JucePlugin_Build_AAX=0
        JucePlugin_Build_Standalone=0
        JucePlugin_Build_Unity=0
        JucePlugin_Build_LV2=0
        JucePlugin_Enable_ARA=0
        JucePlugin_VSTUniqueID=JucePlugin_PluginCode
        JucePlugin_VSTCategory=kPlugCategEffect
        JucePlugin_AUMainType=0
        JucePlugin_AUSubType=0
        JucePlugin_AUExportPrefix=none
        JucePlugin_AUExportPrefixQuoted="none"
        JucePlugin_AUManufacturerCode=JucePlugin_ManufacturerCode
        JucePlugin_CFBundleIdentifier=com.tarnwhistle.vellmox
        JucePlugin_AAXIdentifier=com.tarnwhistle.vellmox
        JucePlugin_AAXManufacturerCode=JucePlugin_ManufacturerCode
        JucePlugin_AAXProductId=JucePlugin_PluginCode
        JucePlugin_AAXCategory=0
        JucePlugin_AAXDisableBypass=0
        JucePlugin_AAXDisableMultiMono=0
        JucePlugin_VSTNumMidiInputs=16
        JucePlugin_VSTNumMidiOutputs=16
        JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1
        JUCE_SHARED_CODE=0
        ${ARG_DEFINITIONS})
    set(bundle_dir "${ARG_OUTPUT_DIR}/${ARG_PRODUCT_NAME}.vst3")
    if(VELLMOX_WINDOWS)
        # The client marks its entry points (GetPluginFactory, InitDll, ExitDll) for export.
        set(suffix ".vst3")
    else()
        # Export the VST3 entry points only: the framework inside stays private to each module.
        target_link_options(${target} PRIVATE "-Wl,--no-undefined"
            "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/module-exports.map")
        set(suffix ".so")
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME "${ARG_PRODUCT_NAME}"
        SUFFIX "${suffix}"
        LIBRARY_OUTPUT_DIRECTORY "${bundle_dir}/Contents/${VELLMOX_BUNDLE_ARCH}"
        VELLMOX_BUNDLE_DIR "${bundle_dir}")
endfunction()
