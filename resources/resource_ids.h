// Resource identifiers shared by the .rc file and the code.
#pragma once

#define IDI_LOWPANE 101
#define IDI_LOWPANE_LARGE 102
#define IDD_ABOUT 103
#define IDD_RENAME_SET 104

#define IDC_ABOUT_LINK 2000
#define IDC_RENAME_EDIT 2001
