# JUCE from Debian (juce-modules-source). The modules are compiled once, into velmora_core;
# everything else links that static library instead of compiling JUCE again.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

file(GLOB VELMORA_CORE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/processor/*.cpp
    ${CMAKE_SOURCE_DIR}/src/network/*.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/*.cpp
    ${CMAKE_SOURCE_DIR}/src/auto/controleur/*.cpp
    ${CMAKE_SOURCE_DIR}/assets/*.cpp)
# The plug-in entry point belongs to the plug-in target only.
list(FILTER VELMORA_CORE_SOURCES EXCLUDE REGEX ".*/PointEntree\\.cpp$")

add_library(velmora_core STATIC ${VELMORA_CORE_SOURCES})
target_include_directories(velmora_core PUBLIC ${CMAKE_SOURCE_DIR}/src)

target_link_libraries(velmora_core
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        velmora_moteur
        velmora_analyse
        velmora_calcul_auto
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::VELMORA_CODECS)

target_compile_definitions(velmora_core PUBLIC
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# The LV2 host libraries bundled with the framework (serd, sord, lilv: C compiled as C++ there)
# call their C callbacks through pointer types that differ only in constness; clang's
# function-type check stops on that at every plug-in scan, so it is off for that unit alone.
# The framework's LV2 host does the same when it loads a plug-in's UI entry point: that one
# file is left out through an ignore list, so the rest of the hosting unit stays checked.
if(VELMORA_SANITISE STREQUAL "address" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_source_files_properties(
        ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=function)
    set_source_files_properties(
        ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp
        PROPERTIES COMPILE_OPTIONS
        -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitiser_framework.txt)
endif()

# Re-export the modules' include paths and definitions (transitively evaluated) without
# linking the module sources into every consumer.
target_include_directories(velmora_core INTERFACE
    $<TARGET_PROPERTY:velmora_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(velmora_core INTERFACE
    $<TARGET_PROPERTY:velmora_core,COMPILE_DEFINITIONS>)
