# What "cmake --install BUILD --prefix P" puts where: the bundles in the folders LV2 and VST3
# hosts search under a prefix (P/lib/lv2, P/lib/vst3: the formats' own folders, not the
# system's library folder, which may be lib/x86_64-linux-gnu), the standalone program and the
# command-line tool in P/bin, the tool's manual page in P/share/man/man1.
include(GNUInstallDirs)

foreach(format LV2 VST3)
    string(TOLOWER ${format} dossier)
    install(DIRECTORY
        "$<GENEX_EVAL:$<TARGET_PROPERTY:Velmora_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/${dossier}
        USE_SOURCE_PERMISSIONS)
endforeach()
install(TARGETS Velmora_Standalone velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/velmora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
