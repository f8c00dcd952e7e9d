/*
 * Creates the main form before Run, which returns at once without one.
 */
#include "Unit1.h"

#include <vcl/Application.h>

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    application.CreateForm(Form1);
    application.Run();
    return 0;
}
