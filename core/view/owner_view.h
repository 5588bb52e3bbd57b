// The 32-bit value in CameraRecord::ownerView that leads back to the context
// whose copy a record is. A context's address does not fit the field on a
// 64-bit build, so live contexts are kept in a table and the field holds a
// handle to their entry: never an address, and 0 for "no view holds it".
//
// A handle names one registration: once its context is forgotten the handle
// finds nothing, even after the entry is reused. Safe from any thread.
#pragma once

#include <cstdint>

struct ViewContext;

// Registers the context (or returns its handle when already registered).
// 0 when the table is full.
uint32_t OwnerViewHandle(ViewContext* view);

// The live context of a handle, or null (0, a stale handle, a forgotten
// context).
ViewContext* OwnerViewContext(uint32_t handle);

// Forgets the context; its handles find nothing afterwards. A context that
// was never registered is ignored.
void ForgetOwnerView(const ViewContext* view);

// Sets view->record.ownerView to the context's handle.
void SetRecordOwner(ViewContext* view);
