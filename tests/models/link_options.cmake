# Route the model scenes' draw calls through the recording wrappers of draw_log.cpp.
target_link_options(test_${name} PRIVATE "LINKER:--wrap=_ZN7hovetra13draw_triangleEifff"
                    "LINKER:--wrap=_ZN7hovetra11draw_sphereEifff" "LINKER:--wrap=_ZN7hovetra19draw_triangle_hiresEifff"
                    "LINKER:--wrap=_ZN7hovetra17draw_sphere_hiresEifff")
