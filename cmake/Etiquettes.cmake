# velmora_etiqueter(LIST LABELS): gives LABELS (a list) to every test that a
# gtest_discover_tests(... TEST_LIST LIST) call of the current directory discovers. The
# discovery's own PROPERTIES cannot carry a list value, so the labels are set by a script that
# ctest reads after the discovery's.
function(velmora_etiqueter liste etiquettes)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/etiquettes_${liste}.cmake")
    file(WRITE "${script}"
        "foreach(essai IN LISTS ${liste})\n"
        "    set_tests_properties(\"\${essai}\" PROPERTIES LABELS \"${etiquettes}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
