// The one Qt application of the process, made on first use: the network endpoint may show a
// message box during static initialisation, before the main entry runs.
#pragma once

class QApplication;

QApplication& qtApplication();
