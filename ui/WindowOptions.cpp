/*
 * Turns one exact argument into the window's night look.
 */
#include "WindowOptions.h"

#include "Unit1.h"

// An empty list changes nothing: mid(1) is then empty.
void ApplyCommandLine(TForm1& form, const QStringList& arguments)
{
    // arguments[0] is the program.
    if (arguments.mid(1).contains(QStringLiteral("--nuit")))
        form.SetNightVision(true);
}
