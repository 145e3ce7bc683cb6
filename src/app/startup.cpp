// Placeholder until start-up is written.
#include "platform/kernel.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
