# Route the draw calls of the scenes and of the hi-res renderer through raster_switch.cpp, which sends them
# to the renderer or to the straightforward scans of straightforward_raster.h.
target_link_options(test_${name} PRIVATE "LINKER:--wrap=_ZN7hovetra13draw_triangleEifff"
                    "LINKER:--wrap=_ZN7hovetra11draw_sphereEifff"
                    "LINKER:--wrap=_ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff"
                    "LINKER:--wrap=_ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi"
                    "LINKER:--wrap=_ZN7hovetra26projected_triangles_hiddenEPKNS_15ProjectedVertexEiPA3_Khi"
                    "LINKER:--wrap=_ZN7hovetra18rasterize_triangleERNS_8TriangleEfffRKNS_12RasterTargetE"
                    "LINKER:--wrap=_ZN7hovetra16rasterize_sphereERKNS_6SphereEfffRKNS_12RasterTargetE")
