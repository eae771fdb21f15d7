# The window backend on SDL's dummy driver, compared with the render tool's PNGs where the tool is built.
target_link_libraries(test_${name} PRIVATE hovetra_platform_window)
if(TARGET hovetra-render)
  target_compile_definitions(test_${name} PRIVATE HOVETRA_RENDER_BIN="$<TARGET_FILE:hovetra-render>")
  add_dependencies(test_${name} hovetra-render)
endif()
