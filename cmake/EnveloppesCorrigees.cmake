# The framework's VST3 and LV2 wrappers each allocate on the thread that calls process, each in
# one line; the plug-in modules compile a copy of the file holding that line, corrected, made in
# the build tree at configure time. The configuration stops when the line is not found exactly
# once: another framework version needs the correction looked at again.
set(VELMORA_CADRE_CORRIGE "${CMAKE_BINARY_DIR}/cadre_corrige")

# velmora_copier_cadre(FICHIER [AVANT APRES]): copies the framework's FICHIER (relative to its
# modules folder) to the same place under VELMORA_CADRE_CORRIGE, replacing AVANT by APRES.
function(velmora_copier_cadre fichier)
    set(source "${JUCE_MODULES_DIR}/${fichier}")
    file(READ "${source}" texte)
    if(ARGC EQUAL 3)
        string(REPLACE "${ARGV1}" "" sans "${texte}")
        string(LENGTH "${texte}" longueur)
        string(LENGTH "${sans}" longueurSans)
        string(LENGTH "${ARGV1}" longueurAvant)
        math(EXPR occurrences "(${longueur} - ${longueurSans}) / ${longueurAvant}")
        if(NOT occurrences EQUAL 1)
            message(FATAL_ERROR "${source}: '${ARGV1}' found ${occurrences} times, not once")
        endif()
        string(REPLACE "${ARGV1}" "${ARGV2}" texte "${texte}")
    endif()
    # Rewritten only when it changes, so a new configuration rebuilds nothing.
    set(copie "${VELMORA_CADRE_CORRIGE}/${fichier}")
    set(ancien "")
    if(EXISTS "${copie}")
        file(READ "${copie}" ancien)
    endif()
    if(NOT ancien STREQUAL texte)
        file(WRITE "${copie}" "${texte}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

# velmora_corriger_enveloppes(PLUGIN): PLUGIN_VST3 and PLUGIN_LV2 compile the corrected copies.
function(velmora_corriger_enveloppes plugin)
    # VST3: the input bus's channel map was copied, a std::vector, on every process call (the
    # framework's own correction, in its later versions). The wrapper includes the header by its
    # path from the modules folder, which the copy's folder, searched first, supplies.
    velmora_copier_cadre(juce_audio_processors/format_types/juce_VST3Common.h
        "const auto mapping = map[busIndex];"
        "const auto& mapping = map[busIndex];")
    target_include_directories(${plugin}_VST3 BEFORE PRIVATE "${VELMORA_CADRE_CORRIGE}")

    # LV2: the wrapper resized its buffer to each block keeping the content, which reallocates
    # whenever a block is longer than the one before although the buffer was made for the host's
    # longest block. Without keeping the content, the resize reuses that memory; the content
    # does not matter since the inputs are copied in right after.
    velmora_copier_cadre(juce_audio_plugin_client/LV2/juce_LV2_Client.cpp
        "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);"
        "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), false, false, true);")
    # The wrapper's unit includes that file by a path relative to itself: the unit is copied
    # beside it and compiled instead of the original.
    set(unite juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp)
    velmora_copier_cadre(${unite})
    get_target_property(sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    list(FIND sources "${JUCE_MODULES_DIR}/${unite}" i)
    if(i EQUAL -1)
        message(FATAL_ERROR "the LV2 wrapper no longer compiles ${unite}")
    endif()
    list(REMOVE_AT sources ${i})
    list(INSERT sources ${i} "${VELMORA_CADRE_CORRIGE}/${unite}")
    set_target_properties(juce_audio_plugin_client_LV2 PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()
