// The stock ledger and batches. Stock is never kept on an item: every event
// that changes it appends one signed row to `stock_moves`, and the stock on
// hand is the sum of those rows for the item, variant, batch and outlet
// asked about. Batch-tracked items carry a batch on every move and sell
// first-expiring-first.
//
// stock_moves: one row per event, only ever inserted.
//   kind             written by                    qty                        ref_id        cost
//   sale             finalising a bill             - base quantity            the sale      the line's unit cost
//   return           taking a return               + base quantity            the return    the line's unit cost
//   cancel           cancelling a bill             the bill's moves reversed  the bill      the line's unit cost
//   purchase         a purchase                    + base quantity            the purchase  the line's unit cost
//   purchase_return  a purchase return             - base quantity            the purchase  the line's unit cost
//   adjust           a stock adjustment            the signed change          0             batch's, else item's
//   transfer_out     a transfer, sending outlet    - quantity                 the transfer  the item's cost
//   transfer_in      a transfer, receiving outlet  + quantity                 the transfer  the item's cost
// variant_id 0 is the item without variant and batch_id 0 no batch; each
// variant's stock is its own. Only `qty` is ever summed; the other columns
// record the event. `note` is empty except for an adjustment's reason.
//
// batches: one row per batch of an item, made and updated by purchases;
// `batch_no` unique per item, `expiry` "YYYY-MM-DD" or empty, `price` never
// set by the program. Nothing deletes a batch or a move.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One batch of an item with its stock.
struct Batch {
    std::int64_t id = 0;
    std::int64_t item_id = 0;
    std::string batch_no;
    std::string expiry;                 // "YYYY-MM-DD", or empty for a batch without expiry
    std::int64_t mrp = 0;               // paise; 0 = none
    std::optional<std::int64_t> price;  // paise; none = no price of its own
    std::int64_t cost = 0;              // paise per base unit
    std::int64_t stock = 0;             // thousandths, at the outlet asked (all outlets for 0)

    bool operator==(const Batch&) const = default;
};

// Appends one move; an absent variant or batch is written as 0. It checks
// nothing and opens no transaction: the document that causes the move checks
// and writes it inside its own, so a failure here undoes the whole document.
Result<void> write_stock_move(Shop& shop, std::int64_t outlet_id, std::int64_t item_id,
                              std::optional<std::int64_t> variant_id, std::optional<std::int64_t> batch_id,
                              std::int64_t qty, std::int64_t cost, std::string_view kind, std::int64_t ref_id,
                              std::string_view date, std::string_view note);

// The stock of the item (an absent variant: the item's own, without variant)
// at the outlet (0 = all outlets), all batches together; 0 without moves.
Result<std::int64_t> stock_on_hand(Shop& shop, std::int64_t item_id, std::optional<std::int64_t> variant_id,
                                   std::int64_t outlet_id);

// Every batch of the item, empty and expired ones too, with its stock at the
// outlet (0 = all outlets): dated batches first by expiry, then undated ones,
// ties by id.
Result<std::vector<Batch>> batches(Shop& shop, std::int64_t item_id, std::int64_t outlet_id);

// The batch to sell `qty` thousandths from on `date`: of the batches not
// expired before the date, in the order of `batches`, the first that covers
// the quantity, else the first with any stock at all; none when no batch
// has stock.
Result<std::optional<Batch>> pick_batch(Shop& shop, std::int64_t item_id, std::int64_t outlet_id, std::int64_t qty,
                                        std::string_view date);

// The batch, or "{}: unknown batch" with `name` (the caller's name for the
// line) when there is none.
Result<Batch> require_batch(std::optional<Batch> batch, std::string_view name);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::Batch> {
    using B = zpos::Batch;
    static constexpr std::string_view name = "Batch";
    static constexpr auto fields =
        std::make_tuple(field("id", &B::id), field("item_id", &B::item_id), field("batch_no", &B::batch_no),
                        field("expiry", &B::expiry), field("mrp", &B::mrp), field("price", &B::price),
                        field("cost", &B::cost), field("stock", &B::stock));
};
