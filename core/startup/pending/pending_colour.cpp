// Stand-ins until the colour balance is linked: the tables stay as they
// are and no dialog opens.
#include "core/view/view_calls.h"

void BuildColorTables(uint8_t*, int, int, int, int, int, uint8_t*, uint8_t*, uint8_t*) {}
void OpenBalanceDialog(ViewContext*) {}
