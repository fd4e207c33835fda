-- Insertion-sorts 400 strings of digits, made afresh for each of a number of rounds; prints the number of
-- strings found out of order afterwards (0).
local rounds = tonumber(arg[1])
local t0 = os.clock()
local bad = 0
for r = 0, rounds - 1 do
  local a = {}
  for i = 0, 399 do a[i] = "k" .. ((i * 7919 + r * 31) % 1000) end
  for i = 1, 399 do
    local key = a[i]
    local j = i - 1
    while j >= 0 and a[j] > key do
      a[j + 1] = a[j]
      j = j - 1
    end
    a[j + 1] = key
  end
  for i = 1, 399 do if a[i - 1] > a[i] then bad = bad + 1 end end
end
print(string.format("%.9f %d", os.clock() - t0, bad))
