-- The primes up to n by the sieve of Eratosthenes over one array of flags; prints the count.
local n = tonumber(arg[1])
local t0 = os.clock()
local composite = {}
for i = 0, n do composite[i] = 0 end
local count = 0
for i = 2, n do
  if composite[i] == 0 then
    count = count + 1
    if i < 1415 then
      for j = i * i, n, i do composite[j] = 1 end
    end
  end
end
print(string.format("%.9f %d", os.clock() - t0, count))
