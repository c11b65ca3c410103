#include "demo/app.h"

int main() { return csgdemo::RUNDEMO(); }
