// Program entry: the application object, the main window, the message loop.
#include "shell/Unit1.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    int status;
    {
        TForm1 form;
        form.show();
        status = QApplication::exec();
    }
    return status;
}
