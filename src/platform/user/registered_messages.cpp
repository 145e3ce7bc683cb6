// Messages that programs agree on by name, such as the shell's "TaskbarCreated". Windows
// hands them out from 0xC000 up and compares the names without regard to letter case.
#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <vector>

#include "platform/user_interface.h"

namespace {

constexpr UINT FIRST_REGISTERED_MESSAGE = 0xC000;
constexpr UINT LAST_REGISTERED_MESSAGE = 0xFFFF;

} // namespace

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    static QMutex guard;
    static std::vector<QByteArray> names;
    QMutexLocker lock(&guard);
    const QByteArray wanted = QByteArray(name).toLower();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted)
            return FIRST_REGISTERED_MESSAGE + static_cast<UINT>(i);
    }
    if (names.size() > LAST_REGISTERED_MESSAGE - FIRST_REGISTERED_MESSAGE)
        return 0;
    names.push_back(wanted);
    return FIRST_REGISTERED_MESSAGE + static_cast<UINT>(names.size() - 1);
}
