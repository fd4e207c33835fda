-- fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2); prints the seconds of the work and the result.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local n = tonumber(arg[1])
local t0 = os.clock()
local r = fib(n)
print(string.format("%.9f %d", os.clock() - t0, r))
