-- A table with the shape of a small stock list and no rows at all.
CREATE TABLE "empty" (
  "Item"     VARCHAR(20),
  "Quantity" INTEGER,
  "Weight"   REAL,
  "Price"    MONEY
);
