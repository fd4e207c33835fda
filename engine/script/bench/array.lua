-- a[i] = i for 1000 elements, then the sum of all elements over a number of rounds.
local rounds = tonumber(arg[1])
local t0 = os.clock()
local a = {}
for i = 0, 999 do a[i + 1] = i end
local s = 0
for r = 1, rounds do
  for i = 1, 1000 do s = s + a[i] end
end
print(string.format("%.9f %d", os.clock() - t0, s))
