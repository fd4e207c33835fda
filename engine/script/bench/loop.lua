-- s = sum of i * 3 % 7 for i = 0 .. n - 1.
local n = tonumber(arg[1])
local t0 = os.clock()
local s = 0
for i = 0, n - 1 do s = s + i * 3 % 7 end
print(string.format("%.9f %d", os.clock() - t0, s))
