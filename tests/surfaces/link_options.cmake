# Route the scenes' draw_triangle and draw_sphere calls (and draw_projected_triangle's) through the recording wrappers of draw_recorder.cpp.
target_link_options(test_${name} PRIVATE "LINKER:--wrap=_ZN7hovetra13draw_triangleEifff"
                    "LINKER:--wrap=_ZN7hovetra11draw_sphereEifff"
                    "LINKER:--wrap=_ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff"
                    "LINKER:--wrap=_ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi")
