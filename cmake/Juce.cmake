# JUCE from Debian (juce-modules-source). The modules are compiled once, into velmora_core;
# everything else links that static library instead of compiling JUCE again.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

# The core: the framework's modules and the plug-in's JUCE-side code. Its sources are added by
# the CMakeLists.txt of each folder (src/processor, src/network, src/editor,
# src/auto/controleur, assets).
add_library(velmora_core STATIC)
target_include_directories(velmora_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The framework's headers are system headers: a build prints our own warnings only. GCC and
# clang drop a -I directory that is also given with -isystem.
target_include_directories(velmora_core SYSTEM PUBLIC ${JUCE_MODULES_DIR})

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
# file is left out through an ignore list, so the rest of the hosting unit stays checked. The
# same list holds the framework's one enumeration overflow that a hostile WAV header reaches.
if(VELMORA_SANITISE STREQUAL "address" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_source_files_properties(
        ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=function)
    set_source_files_properties(
        ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp
        ${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp
        PROPERTIES COMPILE_OPTIONS
        -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitiser_framework.txt)
endif()

# The framework's own units (the module sources compiled into the core) build without
# warnings of ours to print: GCC reports its inlined -Wdangling-pointer notes there even from
# system headers.
file(GLOB VELMORA_UNITES_CADRE ${JUCE_MODULES_DIR}/*/*.cpp ${JUCE_MODULES_DIR}/*/*.mm)
set_property(SOURCE ${VELMORA_UNITES_CADRE} APPEND PROPERTY COMPILE_OPTIONS -w)

# Re-export the modules' include paths and definitions (transitively evaluated) without
# linking the module sources into every consumer.
target_include_directories(velmora_core INTERFACE
    $<TARGET_PROPERTY:velmora_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(velmora_core INTERFACE
    $<TARGET_PROPERTY:velmora_core,COMPILE_DEFINITIONS>)
