-- The primes up to n by a segmented sieve: the primes up to the square root of n first, then n in segments of
-- 32768 flags, each cleared and crossed out by those primes; prints the count.
local n = tonumber(arg[1])
local t0 = os.clock()
local seg = 32768
local small = {}
local primes = {}
local np = 0
for i = 0, 1414 do small[i] = 0 end
for i = 2, 1414 do
  if small[i] == 0 then
    primes[np] = i
    np = np + 1
    for j = i * i, 1414, i do small[j] = 1 end
  end
end
local flags = {}
local count = 0
local lo = 2
while lo <= n do
  local hi = lo + seg - 1
  if hi > n then hi = n end
  for k = 0, hi - lo do flags[k] = 0 end
  for q = 0, np - 1 do
    local p = primes[q]
    if p * p > hi then break end
    local s = (lo + p - 1) // p * p
    if s < p * p then s = p * p end
    for j = s - lo, hi - lo, p do flags[j] = 1 end
  end
  for k = 0, hi - lo do if flags[k] == 0 then count = count + 1 end end
  lo = lo + seg
end
print(string.format("%.9f %d", os.clock() - t0, count))
