# The hardening Debian builds its packages with (dpkg-buildflags, with bindnow): a stack
# protector, format strings checked, relocations read-only and bound at start. Fortified
# string and memory calls need the optimiser, and stay out of the sanitizer builds, whose own
# checks they would hide.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
if(NOT WIN32)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
if(NOT KV_SANITIZE AND NOT KV_FUZZ)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
