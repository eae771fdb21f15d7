# The decode test checks samples against the decoder's own floats, the spectrum test the analysis
# against the plain computation with the FFT library.
target_link_libraries(test_audio PRIVATE hovetra_stb_vorbis)
target_include_directories(test_audio SYSTEM PRIVATE ${KISSFFT_DIR})
# Where the terminal backend's SDL output is built, the audio tests drive it through SDL's file-writing
# audio driver.
if(TARGET hovetra_sdl_output)
  target_link_libraries(test_audio PRIVATE hovetra_sdl_output)
  target_compile_definitions(test_audio PRIVATE HOVETRA_HAVE_SDL_OUTPUT=1)
endif()
# Where the soundtrack's encoder is built, the setup check is tried on what it writes.
if(TARGET hovetra_ogg_writer)
  target_link_libraries(test_audio PRIVATE hovetra_ogg_writer)
  target_compile_definitions(test_audio PRIVATE HOVETRA_HAVE_OGG_WRITER=1)
endif()
