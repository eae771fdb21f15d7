// Window backend: the cells as 8x8 glyphs in an SDL2 window, its keys, title and message box.
#include "platform/window/window.h"
#include "platform/pacing.h"
#include "platform/picture/picture.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/terminal_encoder.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::window_backend {
namespace {

using namespace platform::picture;

constexpr int PICTURE_WIDTH = COLUMNS * GLYPH_WIDTH; // 640
constexpr int PICTURE_HEIGHT = ROWS * 8;             // 400
constexpr int CELLS = COLUMNS * ROWS;
constexpr int DEFAULT_SCALE = 2;
constexpr size_t TITLE_BYTES_MAX = 3 * 255 + 1;
constexpr int KEY_QUEUE_SIZE = 64;
// Console codes after the prefix of the special keys, as the console's _getch gives them.
constexpr int CODE_HOME = 71, CODE_UP = 72, CODE_PAGE_UP = 73, CODE_LEFT = 75, CODE_RIGHT = 77, CODE_END = 79,
              CODE_DOWN = 80, CODE_PAGE_DOWN = 81, CODE_INSERT = 82, CODE_DELETE = 83, CODE_F1 = 59,
              CODE_F12 = 134;

int ConsoleToken = 0; // what GetStdHandle hands out
SDL_Window *Window = nullptr;
SDL_Renderer *Renderer = nullptr;
SDL_Texture *Texture = nullptr; // the 640 x 400 picture, scaled by the renderer
bool RefreshPaced = false;      // presenting waits for the display's refresh
int64_t FramePeriodNs = 0;      // otherwise frames are paced at this period; 0 = back to back
int64_t FrameDeadlineNs = 0;    // when the next frame may be shown, on now_ns()
char Title[TITLE_BYTES_MAX];    // UTF-8
uint8_t Chars[CELLS];           // what the demo last wrote
uint16_t Attrs[CELLS];
int Keys[KEY_QUEUE_SIZE]; // console key codes, oldest first
int KeyCount = 0;
bool OwnFullScreen = false; // full screen as a borderless window over the display, with no window manager
SDL_Rect WindowedPlace;     // where that full screen puts the window back

[[noreturn]] void no_window(const char *what) {
    std::fprintf(stderr, "hovetra: cannot open a window (%s: %s); without --window it runs in the terminal\n",
                 what, SDL_GetError());
    std::exit(1);
}

// The largest whole multiple of the picture, up to the default, that fits the desktop.
int starting_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return DEFAULT_SCALE;
    Placement p = place_picture(usable.w, usable.h, PICTURE_WIDTH, PICTURE_HEIGHT);
    return p.scale < 1 ? 1 : p.scale < DEFAULT_SCALE ? p.scale : DEFAULT_SCALE;
}

void open_window() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0"); // Alt-Tab away from full screen keeps it
    // SDL falls back on drivers that show nothing; they are used only when asked for by name.
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fputs("hovetra: cannot open a window (no display: DISPLAY and WAYLAND_DISPLAY are unset); "
                   "without --window it runs in the terminal\n",
                   stderr);
        std::exit(1);
    }
    if (!asked && !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11"); // X alone: no probing
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) no_window("no display");
    // Frames are due every refresh: ask for the scheduler's preference, as media players and browsers'
    // compositors do, so that busy programs beside the demo do not make it late. Refused without the
    // right to it (no RealtimeKit and not privileged), which changes nothing else.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!asked && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("only SDL's %s driver, which shows nothing", driver);
        no_window("no display");
    }
    const int scale = starting_scale();
    Window = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_WIDTH * scale,
                              PICTURE_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (!Window) no_window("window");
    // The display's refresh paces the frames, unless a rate is asked for as in the console backends.
    const char *rate_text = std::getenv(pacing::RATE_VARIABLE);
    double rate = pacing::DEFAULT_RATE;
    if (!pacing::parse_rate(rate_text, &rate))
        std::fprintf(stderr, "hovetra: %s is frames per second from 0 to %g; showing %g.\n",
                     pacing::RATE_VARIABLE, pacing::RATE_MAX, rate);
    const bool want_refresh = !rate_text || rate_text[0] == 0;
    Renderer = SDL_CreateRenderer(Window, -1, want_refresh ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!Renderer) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    if (!Renderer) no_window("renderer");
    SDL_RendererInfo info;
    RefreshPaced =
        want_refresh && SDL_GetRendererInfo(Renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    FramePeriodNs = RefreshPaced ? 0 : pacing::period_ns(rate);
    Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, PICTURE_WIDTH,
                                PICTURE_HEIGHT);
    if (!Texture) no_window("texture");
    SDL_SetTextureScaleMode(Texture, SDL_ScaleModeNearest);
    SDL_StartTextInput();
    std::memset(Chars, 0, sizeof Chars); // black until the first frame
    std::memset(Attrs, 0, sizeof Attrs);
}

// The picture's pixels into the texture: the one upload of a frame.
void upload_picture() {
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(Texture, nullptr, &pixels, &pitch) != 0) return;
    draw_cells(Chars, Attrs, FONT_8X8, 1, 4, static_cast<uint8_t *>(pixels), pitch);
    SDL_UnlockTexture(Texture);
}

// The texture at the largest whole multiple that fits, centred on black.
void render_picture() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(Renderer, &width, &height);
    Placement p = place_picture(width, height, PICTURE_WIDTH, PICTURE_HEIGHT);
    SDL_Rect target = {p.x, p.y, p.width, p.height};
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, Texture, nullptr, &target);
}

int64_t now_ns() {
    const uint64_t counter = SDL_GetPerformanceCounter(), frequency = SDL_GetPerformanceFrequency();
    return static_cast<int64_t>(counter / frequency * 1000000000 +
                                counter % frequency * 1000000000 / frequency);
}

void handle_event(const SDL_Event &e);

bool escape_queued() {
    for (int i = 0; i < KeyCount; ++i)
        if (Keys[i] == platform::terminal::KEY_ESCAPE) return true;
    return false;
}

// Waits for the frame's deadline with the events handled as they come, so that Escape, closing the
// window or SIGTERM (which SDL turns into a quit event) are not held up by a long frame period.
void wait_for_deadline() {
    for (;;) {
        const int64_t left = FrameDeadlineNs - now_ns();
        if (left <= 0 || escape_queued()) return;
        const int ms = static_cast<int>(std::min<int64_t>((left + 999999) / 1000000, 1000));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) handle_event(e);
    }
}

void present() {
    wait_for_deadline();
    SDL_RenderPresent(Renderer);
    FrameDeadlineNs = pacing::next_deadline(FrameDeadlineNs, now_ns(), FramePeriodNs);
}

void queue_key(int code) {
    if (KeyCount < KEY_QUEUE_SIZE) Keys[KeyCount++] = code;
}

void queue_special(int prefix, int code) {
    if (KeyCount + 2 > KEY_QUEUE_SIZE) return;
    queue_key(prefix);
    queue_key(code);
}

// Whether a window manager runs on the window's X display: one that follows the desktop conventions names
// its check window on the root. Other video drivers always have one.
bool window_manager_present() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display *display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *value = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &value);
    const bool present = status == Success && type == XA_WINDOW && count == 1;
    if (value) XFree(value);
    return present;
}

// Without a window manager nobody answers SDL's full-screen request: the window stays as it was while SDL
// takes it for the display's size. There the window itself is made borderless and laid over the display.
void toggle_own_full_screen() {
    if (OwnFullScreen) {
        SDL_SetWindowBordered(Window, SDL_TRUE);
        SDL_SetWindowSize(Window, WindowedPlace.w, WindowedPlace.h);
        SDL_SetWindowPosition(Window, WindowedPlace.x, WindowedPlace.y);
        OwnFullScreen = false;
        return;
    }
    const int index = SDL_GetWindowDisplayIndex(Window);
    SDL_Rect display;
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) return;
    SDL_GetWindowPosition(Window, &WindowedPlace.x, &WindowedPlace.y);
    SDL_GetWindowSize(Window, &WindowedPlace.w, &WindowedPlace.h);
    SDL_SetWindowBordered(Window, SDL_FALSE);
    SDL_SetWindowPosition(Window, display.x, display.y);
    SDL_SetWindowSize(Window, display.w, display.h);
    OwnFullScreen = true;
}

void toggle_full_screen() {
    const bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (OwnFullScreen || (!full && !window_manager_present())) return toggle_own_full_screen();
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Keys that give no text, as the console's _getch reports them; characters come as text input.
void key_down(const SDL_Keysym &key) {
    using namespace platform::terminal;
    const bool alt = key.mod & KMOD_ALT, ctrl = key.mod & KMOD_CTRL;
    const SDL_Keycode k = key.sym;
    if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) return toggle_full_screen();
    if (k == SDLK_ESCAPE) return queue_key(KEY_ESCAPE);
    if (k == SDLK_RETURN || k == SDLK_KP_ENTER) return queue_key(KEY_ENTER);
    if (k == SDLK_BACKSPACE) return queue_key(KEY_BACKSPACE);
    if (k == SDLK_TAB) return queue_key('\t');
    if (ctrl && k >= SDLK_a && k <= SDLK_z) return queue_key(k - SDLK_a + 1); // Ctrl-A .. Ctrl-Z
    if (k >= SDLK_F1 && k <= SDLK_F10) return queue_special(KEY_FUNCTION, CODE_F1 + (k - SDLK_F1));
    struct {
        SDL_Keycode key;
        int code;
    } const extended[] = {{SDLK_UP, CODE_UP},          {SDLK_DOWN, CODE_DOWN},
                          {SDLK_LEFT, CODE_LEFT},      {SDLK_RIGHT, CODE_RIGHT},
                          {SDLK_HOME, CODE_HOME},      {SDLK_END, CODE_END},
                          {SDLK_PAGEUP, CODE_PAGE_UP}, {SDLK_PAGEDOWN, CODE_PAGE_DOWN},
                          {SDLK_INSERT, CODE_INSERT},  {SDLK_DELETE, CODE_DELETE},
                          {SDLK_F12, CODE_F12}};
    for (auto e : extended)
        if (k == e.key) return queue_special(KEY_EXTENDED, e.code);
}

// Typed text in UTF-8, as code page 850 bytes (characters outside it are dropped).
void text_input(const char *text) {
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
    int count = static_cast<int>(std::strlen(text));
    while (count > 0) {
        int codes[2], code_count = 0;
        int used = platform::terminal::decode_key(bytes, count, false, codes, &code_count);
        if (used <= 0) break;
        for (int i = 0; i < code_count; ++i) queue_key(codes[i]);
        bytes += used;
        count -= used;
    }
}

void handle_event(const SDL_Event &e) {
    switch (e.type) {
    case SDL_QUIT:
        std::exit(0); // closing the window ends the demo as Escape does
    case SDL_KEYDOWN:
        key_down(e.key.keysym);
        break;
    case SDL_TEXTINPUT:
        if (!(SDL_GetModState() & KMOD_CTRL)) text_input(e.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            render_picture(); // between frames, e.g. while a message box is up
            SDL_RenderPresent(Renderer);
        }
        break;
    default:
        break;
    }
}

void pump_events() {
    if (!Window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
}

int take_key() {
    const int key = Keys[0];
    --KeyCount;
    std::memmove(Keys, Keys + 1, static_cast<size_t>(KeyCount) * sizeof(int));
    return key;
}

} // namespace

Handle GetStdHandle(uint32_t which) {
    if (which != STD_OUTPUT_HANDLE) return nullptr;
    if (!Window) {
        open_window();
        render_picture();
        present();
    }
    return &ConsoleToken;
}

bool SetConsoleTitleA(const char *title) {
    char utf8[TITLE_BYTES_MAX];
    size_t n = 0;
    for (int k = 0; k < 255 && title[k] != 0; ++k)
        n += static_cast<size_t>(platform::terminal::glyph_utf8(static_cast<uint8_t>(title[k]), utf8 + n));
    utf8[n] = 0;
    if (std::strcmp(utf8, Title) == 0) return true;
    std::memcpy(Title, utf8, n + 1);
    if (Window) SDL_SetWindowTitle(Window, Title);
    return true;
}

bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window) {
    return console == &ConsoleToken && absolute && window && window->Right - window->Left + 1 == COLUMNS &&
           window->Bottom - window->Top + 1 == ROWS;
}

// The picture is always 80 x 50 cells.
bool SetConsoleScreenBufferSize(Handle console, Coord size) {
    return console == &ConsoleToken && size.X == COLUMNS && size.Y == ROWS;
}

// The console's hidden cursor hides the mouse pointer over the picture.
bool SetConsoleCursorInfo(Handle console, const CursorInfo *cursor) {
    if (console != &ConsoleToken || !cursor) return false;
    SDL_ShowCursor(cursor->bVisible ? SDL_ENABLE : SDL_DISABLE);
    return true;
}

// The glyphs are code page 850's, and so are the keys.
bool SetConsoleOutputCP(unsigned codepage) {
    return codepage == 850;
}
bool SetConsoleCP(unsigned codepage) {
    return codepage == 850;
}

bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    uint32_t offset = 0, n = console == &ConsoleToken
                                 ? platform::terminal::clip_write(start.X, start.Y, length, &offset)
                                 : 0;
    std::memcpy(Chars + offset, chars, n);
    if (written) *written = n;
    return console == &ConsoleToken;
}

// The characters wait for their attributes; then the frame is drawn and shown.
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    uint32_t offset = 0, n = console == &ConsoleToken
                                 ? platform::terminal::clip_write(start.X, start.Y, length, &offset)
                                 : 0;
    std::memcpy(Attrs + offset, attrs, n * sizeof(uint16_t));
    if (written) *written = n;
    if (console != &ConsoleToken) return false;
    pump_events();
    upload_picture();
    render_picture();
    present();
    return true;
}

int _kbhit() {
    pump_events();
    return KeyCount > 0 ? 1 : 0;
}

int _getch() {
    pump_events();
    while (KeyCount == 0) {
        if (!Window) return 0; // no window, no keys to wait for
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 200)) handle_event(e);
    }
    return take_key();
}

int MessageBoxA(void *, const char *text, const char *caption, unsigned) {
    char text_utf8[3 * 1024 + 1], caption_utf8[3 * 255 + 1];
    size_t n = 0, m = 0;
    for (int k = 0; k < 1024 && text && text[k] != 0; ++k)
        n +=
            static_cast<size_t>(platform::terminal::glyph_utf8(static_cast<uint8_t>(text[k]), text_utf8 + n));
    for (int k = 0; k < 255 && caption && caption[k] != 0; ++k)
        m += static_cast<size_t>(
            platform::terminal::glyph_utf8(static_cast<uint8_t>(caption[k]), caption_utf8 + m));
    text_utf8[n] = 0;
    caption_utf8[m] = 0;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption_utf8, text_utf8, Window) != 0)
        std::fprintf(stderr, "%s: %s\n", caption_utf8, text_utf8); // no box can be shown here
    return 1;                                                      // IDOK
}

bool read_back_pixels(uint8_t *rgb, int width, int height) {
    int w = 0, h = 0;
    if (!Window || SDL_GetRendererOutputSize(Renderer, &w, &h) != 0 || w != width || h != height)
        return false;
    render_picture();
    return SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb, width * 3) == 0;
}

void *sdl_window() {
    return Window;
}

void close_window() {
    if (!Window) return;
    SDL_DestroyTexture(Texture);
    SDL_DestroyRenderer(Renderer);
    SDL_DestroyWindow(Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Texture = nullptr;
    Renderer = nullptr;
    Window = nullptr;
    Title[0] = 0;
    KeyCount = 0;
    FrameDeadlineNs = 0;
    OwnFullScreen = false;
}

} // namespace platform::window_backend
