#include "app/CKessalyApp.h"

int main(int argc, char** argv) {
    tabrovo::CKessalyApp app;
    return app.Run(argc, argv);
}
