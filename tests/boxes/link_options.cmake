# Route the scenes' draw_triangle, draw_projected_triangle(s) and draw_sphere calls through the recording wrappers
# of draw_log.cpp, which also has every cube drawn rather than left out as hidden.
target_link_options(test_${name} PRIVATE "LINKER:--wrap=_ZN7hovetra13draw_triangleEifff"
                    "LINKER:--wrap=_ZN7hovetra11draw_sphereEifff"
                    "LINKER:--wrap=_ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff"
                    "LINKER:--wrap=_ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi"
                    "LINKER:--wrap=_ZN7hovetra26projected_triangles_hiddenEPKNS_15ProjectedVertexEiPA3_Khi")
