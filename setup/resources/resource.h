// Resource identifiers shared by the .rc files and the code.
#pragma once

#define IDC_DESTINATION 101
#define IDC_INSTALL 102
#define IDC_BROWSE 103
#define IDC_ICON_ONLY 104
#define IDC_CANCEL 105
#define IDC_VERSION_LINE 107
#define IDC_PROGRESS_BAR 101
