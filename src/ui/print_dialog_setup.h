#pragma once
// The choices every print dialog of the program offers.

class QPrintDialog;

// Printing to a PDF file is offered (many desktops have no printer); a page
// range is not, since the report always prints whole.
void setUpPrintDialog(QPrintDialog& dialog);
