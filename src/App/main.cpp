#include "Version.h"

int main() {
    return 0;
}
