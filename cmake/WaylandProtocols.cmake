# SPDX-License-Identifier: GPL-3.0-or-later
# Client code for Wayland protocols beyond the core one, made from their XML
# with wayland-scanner at build time. wlroots' protocols are not packaged on
# their own in Debian 12: they come with the Rust crate's sources
# (librust-wayland-protocols-dev); the stable ones with wayland-protocols.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
set(WLR_PROTOCOLS_DIR /usr/share/cargo/registry/wayland-protocols-0.29.4/wlr-protocols/unstable)

# lumenfold_wayland_protocol(TARGET NAME XML): NAME-client.h and NAME's
# code, compiled into TARGET (whose sources may then include the header).
function(lumenfold_wayland_protocol target name xml)
  if(NOT EXISTS ${xml})
    message(FATAL_ERROR "${xml} not found: install librust-wayland-protocols-dev and wayland-protocols "
                        "(scripts/setup.sh does)")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  add_custom_command(
    OUTPUT ${dir}/${name}-client.h ${dir}/${name}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
    DEPENDS ${xml})
  target_sources(${target} PRIVATE ${dir}/${name}-client.h ${dir}/${name}-protocol.c)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
