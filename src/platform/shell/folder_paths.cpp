// Special folders. Only the roaming application data folder has a Linux counterpart the
// program needs: the user's configuration directory.
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/configuration_directory.h"
#include "platform/shell.h"

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if (path == nullptr || folder != CSIDL_APPDATA)
        return E_FAIL;
    const std::string directory = configurationDirectory().string();
    if (directory.empty() || directory.size() >= MAX_PATH)
        return E_FAIL;
    lstrcpynA(path, directory.c_str(), MAX_PATH);
    return S_OK;
}
