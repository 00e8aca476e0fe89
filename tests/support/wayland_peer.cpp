// Another client of the Wayland compositor of $WAYLAND_DISPLAY, for the tests there:
//   wayland_peer token         asks the compositor for an xdg-activation token, as a desktop's
//                              launcher, panel or notification service does before it hands one
//                              over, and prints it;
//   wayland_peer window TITLE  shows a window of another program, named TITLE, until it ends.
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Peer {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    xdg_activation_v1* activation = nullptr;
    wl_surface* surface = nullptr;
    std::string token;
    bool tokenDone = false;
};

template <typename Proxy>
void bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version,
          Proxy*& proxy) {
    proxy = static_cast<Proxy*>(wl_registry_bind(registry, name, &interface, version));
}

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& peer = *static_cast<Peer*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        bind(registry, name, wl_compositor_interface, 4, peer.compositor);
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        bind(registry, name, wl_shm_interface, 1, peer.shm);
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        bind(registry, name, xdg_wm_base_interface, 1, peer.shell);
    else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        bind(registry, name, xdg_activation_v1_interface, 1, peer.activation);
}

void withdrawn(void*, wl_registry*, uint32_t) {}

void tokenDone(void* data, xdg_activation_token_v1*, const char* token) {
    auto& peer = *static_cast<Peer*>(data);
    peer.token = token;
    peer.tokenDone = true;
}

void ping(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}

// A grey picture, drawn once, for the window's every configure.
wl_buffer* picture(wl_shm* shm, int width, int height) {
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("wayland-peer", 0);
    if (fd < 0 || ftruncate(fd, size) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        return nullptr;
    std::memset(pixels, 0x80, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void configured(void* data, xdg_surface* surface, uint32_t serial) {
    auto& peer = *static_cast<Peer*>(data);
    xdg_surface_ack_configure(surface, serial);
    static wl_buffer* buffer = picture(peer.shm, 320, 240);
    wl_surface_attach(peer.surface, buffer, 0, 0);
    wl_surface_commit(peer.surface);
}

void toplevelConfigured(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
void toplevelClosed(void*, xdg_toplevel*) {
    _exit(0);
}

int printToken(wl_display* display, Peer& peer) {
    if (!peer.activation) {
        std::fprintf(stderr, "wayland_peer: the compositor has no xdg-activation\n");
        return 1;
    }
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(peer.activation);
    static const xdg_activation_token_v1_listener listener{tokenDone};
    xdg_activation_token_v1_add_listener(token, &listener, &peer);
    xdg_activation_token_v1_commit(token);
    while (!peer.tokenDone && wl_display_dispatch(display) != -1) {
    }
    if (!peer.tokenDone)
        return 1;
    std::printf("%s\n", peer.token.c_str());
    return 0;
}

int showWindow(wl_display* display, Peer& peer, const char* title) {
    if (!peer.compositor || !peer.shm || !peer.shell)
        return 1;
    static const xdg_wm_base_listener shellListener{ping};
    xdg_wm_base_add_listener(peer.shell, &shellListener, &peer);
    peer.surface = wl_compositor_create_surface(peer.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(peer.shell, peer.surface);
    static const xdg_surface_listener surfaceListener{configured};
    xdg_surface_add_listener(surface, &surfaceListener, &peer);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    static const xdg_toplevel_listener toplevelListener{toplevelConfigured, toplevelClosed,
                                                        toplevelBounds, toplevelCapabilities};
    xdg_toplevel_add_listener(toplevel, &toplevelListener, &peer);
    xdg_toplevel_set_title(toplevel, title);
    wl_surface_commit(peer.surface);
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "token" && !(mode == "window" && argc > 2)) {
        std::fprintf(stderr, "usage: wayland_peer token | wayland_peer window TITLE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_peer: no Wayland display\n");
        return 1;
    }
    Peer peer;
    static const wl_registry_listener registryListener{announced, withdrawn};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &peer);
    wl_display_roundtrip(display);
    const int status =
        mode == "token" ? printToken(display, peer) : showWindow(display, peer, argv[2]);
    wl_display_disconnect(display);
    return status;
}
