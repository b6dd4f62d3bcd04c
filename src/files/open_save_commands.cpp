/*
 * Gives the dialog's onOpen and onSave empty bodies, so calling them does nothing.
 */
#include "app/zepa_dlg.h"

void CZepaDlg::onOpen() {}
void CZepaDlg::onSave() {}
