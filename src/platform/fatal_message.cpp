#include "platform/fatal_message.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quarnel::platform {

void showFatalMessage(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
#ifdef Q_OS_WIN
    // A windowed program has no console to read the line from.
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()), L"Quarnel", MB_ICONERROR | MB_OK);
#endif
}

}  // namespace quarnel::platform
