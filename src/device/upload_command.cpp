#include "app/zepa_dlg.h"

void CZepaDlg::onUpload() {}
