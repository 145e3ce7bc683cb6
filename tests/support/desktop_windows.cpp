#include "support/desktop_windows.h"

#include <sstream>

#include "support/child_process.h"

std::vector<std::string> windowsTitled(const std::string& title)
{
    std::istringstream ids(commandOutput("xdotool search --name '^" + title + "$' 2>/dev/null"));
    std::vector<std::string> windows;
    for (std::string id; ids >> id;)
        windows.push_back(id);
    return windows;
}

// In the tree, the first window line after an embedder's is the icon's.
std::vector<std::string> trayIconWindows()
{
    std::istringstream tree(commandOutput("xwininfo -root -tree 2>/dev/null"));
    std::vector<std::string> icons;
    bool afterEmbedder = false;
    for (std::string line; std::getline(tree, line);) {
        std::istringstream words(line);
        std::string id;
        words >> id;
        if (id.rfind("0x", 0) != 0)
            continue;
        if (afterEmbedder)
            icons.push_back(id);
        afterEmbedder = line.find("\"YXTrayEmbedder\"") != std::string::npos;
    }
    return icons;
}
