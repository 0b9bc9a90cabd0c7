// Handlers whose behaviour comes with later work; wired now so that every menu item has its method.
#include "ukv284.h"

void CreateAuxiliaryWindows(TFKV284 *) {}
void TFKV284::MSAVECHClick() {}
void TFKV284::MREADCHClick() {}
void TFKV284::MTCPClick() {}
void TFKV284::MPOLLClick() {}
void TFKV284::MUSEENCClick() {}
void TFKV284::MSETPROGSTEPClick() {}
void TFKV284::MUSAClick() {}
void TFKV284::MITAClick() {}
void TFKV284::MZONClick() {}
void TFKV284::MZOFFClick() {}
void TFKV284::MLONClick() {}
void TFKV284::MLOFFClick() {}
void TFKV284::MBLINKCURONClick() {}
void TFKV284::MBLINKCUROFFClick() {}
void TFKV284::MSAVEEEClick() {}
void TFKV284::MINITEEPROMClick() {}
void TFKV284::MMANClick() {}
void TFKV284::MABOUTClick() {}
void TFKV284::StartServer() {}
void TFKV284::StopServer() {}
