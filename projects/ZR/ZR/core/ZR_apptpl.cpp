/*
 * Default hooks: no chunk, an empty state, and setState ignores its argument.
 */
#include "core/ZR_apptpl.h"

ZR_Apptpl::ZR_Apptpl() {}
int ZR_Apptpl::hasChunk() { return 0; }
ZR_value ZR_Apptpl::getState() { return ZR_EMPTY; }
void ZR_Apptpl::setState(ZR_value) {}
