// The platform as the demo sees it: console, clock, keyboard, message box and audio stream.
#pragma once
#include <cstdint>

// Each backend (posix/, win32/, offline/) implements every call below. The names and meanings are
// those of the Windows console, the multimedia clock, the C runtime's console keyboard and the
// stream audio library the demo was written against.
namespace platform {

using Handle = void *;
constexpr uint32_t STD_OUTPUT_HANDLE = static_cast<uint32_t>(-11);
constexpr unsigned MB_OK = 0;

struct SmallRect { int16_t Left, Top, Right, Bottom; };
struct Coord { int16_t X, Y; };
struct CursorInfo { uint32_t dwSize; bool bVisible; };  // size in percent of the cell

// The backend's own start-up options (which display to draw on), from the command line and the
// environment; the demo itself reads neither. False after a one-line message when one is not known.
bool read_backend_options(int argc, char **argv);

// Console. Results are true on success; the demo ignores them.
Handle GetStdHandle(uint32_t which);
bool SetConsoleTitleA(const char *title);
bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window);
bool SetConsoleScreenBufferSize(Handle console, Coord size);
bool SetConsoleCursorInfo(Handle console, const CursorInfo *cursor);
bool SetConsoleOutputCP(unsigned codepage);
bool SetConsoleCP(unsigned codepage);
bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written);
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written);

uint32_t timeGetTime();  // milliseconds since an arbitrary origin, wraps at 2^32

int _kbhit();  // 1 when a key is waiting, else 0
int _getch();  // the next key code; 27 is Escape

int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type);

// Audio stream and its spectrum analysis.
struct Stream;
struct DspUnit;
bool FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned flags);
Stream *FSOUND_Stream_Open(const char *name, unsigned mode, int offset, int length);  // null on failure
DspUnit *FSOUND_DSP_GetFFTUnit();
bool FSOUND_DSP_SetActive(DspUnit *unit, bool active);
int FSOUND_Stream_Play(int channel, Stream *stream);  // plays nothing when stream is null
float *FSOUND_DSP_GetSpectrum();                      // at least 512 bins, 0 = silent, about 1 = loud
bool FSOUND_Stream_Close(Stream *stream);
void FSOUND_Close();

} // namespace platform
