target_link_libraries(test_${name} PRIVATE hovetra_picture)
