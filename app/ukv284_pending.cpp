// Handlers whose behaviour comes with later work; wired now so that every menu item has its method.
#include "ukv284.h"

void TFKV284::MTCPClick() {}
void TFKV284::StartServer() {}
void TFKV284::StopServer() {}
