/*
 * Defines the byte code's instruction set as one macro list and derives from it the OP_
 * enumerators and a lookup that tells which operand of a branch holds the jump distance.
 * VM_OPCODE_TABLE takes the name of another macro and applies it to every opcode line, so a user
 * defines a macro with the same six parameters, expands the table with it and undefines it again.
 * The enum keeps only the number and the name of a line, the lookup only the number and the
 * operand text. That text is therefore more than documentation: its words are parsed, and a word's
 * position is the operand's index. The numbers are written out by hand and must stay unique, and
 * everything here can be evaluated at compile time, with no run-time state.
 */
#pragma once
// The opcode table: one line per opcode, from which the machine's dispatch (the handler table and the switch
// of the dispatch loop), the opcode names and the disassembler are all made.
//
//   VM_OPCODE(number, NAME, Handler, operand count, "operands", "effect")
//
// The number is the opcode word in the code. Several opcodes share a handler where the bits of the result are
// the same. Number 252 has no line: the code generator writes it as the placeholder of a function's entry
// instruction, and the machine refuses to run it.
//
// Operands: d is written, every other operand is read. Type letters: D double (8 bytes), F single (4), L and
// LS 32-bit unsigned and signed, W and WS 16-bit, B and BS 8-bit, S a CString, ID an IDENT, P a pointer, H a
// 32-bit handle. Constants (sizes, indices, distances) are 32-bit words in the module's data.
//
// Slot width. Every value the machine keeps on its stack takes a slot of VM_SLOT bytes (the pointer width, 8
// here): a pushed byte, word or long is padded to a slot, a pushed string, identifier or pointer fills one,
// and OP_PUSH_N / OP_POP_N / OP_CALL_EXIT move whole slots (a size is rounded up to a multiple of VM_SLOT).
// This is the layout of the engine's call stubs (core/meta/CallStub.h), so arguments pushed by byte code are
// where a stub reads them. A frame, relative to the frame pointer:
//
//   frame - 3 * VM_SLOT (-24)  this: the object the function runs on
//   frame - 2 * VM_SLOT (-16)  the return word: the return instruction pointer in the low 32 bits; the high
//                              32 bits are 0, or for a call into another module's code the number of the
//                              caller's module, which the return goes back to
//   frame - 1 * VM_SLOT (-8)   the caller's frame pointer
//   frame + 0                  the locals, zero-filled on entry (their size rounded up to VM_SLOT)
//   below frame - 24           the result slot (when there is one), then the arguments, the first highest
//
// A return in the outermost frame is a frame pointer below 2 * VM_SLOT. Pointers stored in frames, objects and
// operands (this, OPM_FRAME_POINTER and OPM_FRAME_POINTER_S32 slots, the results of OP_LADDR, OP_LEA, OP_ARRAY,
// OP_LPDT, an object's data-type member) are VM_SLOT bytes; frame-relative offsets (OPM_FRAME_RELATIVE),
// handles, indices and constants stay 32-bit.

#define VM_OPCODE_TABLE(VM_OPCODE)                                                                            \
  VM_OPCODE(0, PRINT_D, PrintD, 2, "v:D level:L", "log \" v \" at the level")                               \
  VM_OPCODE(1, PRINT_F, PrintF, 2, "v:F level:L", "log \" v \" at the level")                               \
  VM_OPCODE(2, PRINT_L, PrintL, 2, "v:L level:L", "log \" v \" at the level, unsigned")                     \
  VM_OPCODE(3, PRINT_LS, PrintLS, 2, "v:LS level:L", "log \" v \" at the level, signed")                    \
  VM_OPCODE(4, PRINT_W, PrintW, 2, "v:W level:L", "log \" v \" at the level")                               \
  VM_OPCODE(5, PRINT_WS, PrintWS, 2, "v:WS level:L", "log \" v \" at the level")                            \
  VM_OPCODE(6, PRINT_B, PrintB, 2, "v:B level:L", "log \" v \" at the level")                               \
  VM_OPCODE(7, PRINT_BS, PrintBS, 2, "v:BS level:L", "log \" v \" at the level")                            \
  VM_OPCODE(8, PRINT_S, PrintS, 2, "v:S level:L", "log \" v \" at the level")                               \
  VM_OPCODE(9, PRINT_ID, PrintID, 2, "v:ID level:L", "log \"ID: v \" at the level")                         \
  VM_OPCODE(10, PRINT_LN, PrintLN, 1, "level:L", "log a line end at the level")                             \
  VM_OPCODE(11, ADD_D, AddD, 3, "d:D a:D b:D", "d = a + b")                                                 \
  VM_OPCODE(12, SUB_D, SubD, 3, "d:D a:D b:D", "d = a - b")                                                 \
  VM_OPCODE(13, MUL_D, MulD, 3, "d:D a:D b:D", "d = a * b")                                                 \
  VM_OPCODE(14, DIV_D, DivD, 3, "d:D a:D b:D", "d = a / b")                                                 \
  VM_OPCODE(15, NEG_D, NegD, 2, "d:D a:D", "d = -a")                                                        \
  VM_OPCODE(16, ADD_F, AddF, 3, "d:F a:F b:F", "d = a + b")                                                 \
  VM_OPCODE(17, SUB_F, SubF, 3, "d:F a:F b:F", "d = a - b")                                                 \
  VM_OPCODE(18, MUL_F, MulF, 3, "d:F a:F b:F", "d = a * b")                                                 \
  VM_OPCODE(19, DIV_F, DivF, 3, "d:F a:F b:F", "d = a / b")                                                 \
  VM_OPCODE(20, NEG_F, NegF, 2, "d:F a:F", "d = -a")                                                        \
  VM_OPCODE(21, ADD_L, AddL, 3, "d:L a:L b:L", "d = a + b, wrapping")                                       \
  VM_OPCODE(22, SUB_L, SubL, 3, "d:L a:L b:L", "d = a - b, wrapping")                                       \
  VM_OPCODE(23, MUL_L, MulL, 3, "d:L a:L b:L", "d = a * b, wrapping")                                       \
  VM_OPCODE(24, DIV_L, DivL, 3, "d:L a:L b:L", "d = a / b unsigned; b = 0 is an error")                     \
  VM_OPCODE(25, MOD_L, ModL, 3, "d:L a:L b:L", "d = a % b unsigned; b = 0 is an error")                     \
  VM_OPCODE(26, INC_L, IncL, 2, "d:L a:L", "d += a")                                                        \
  VM_OPCODE(27, DEC_L, DecL, 2, "d:L a:L", "d -= a")                                                        \
  VM_OPCODE(28, MUL_LS, MulL, 3, "d:LS a:LS b:LS", "d = a * b, wrapping")                                   \
  VM_OPCODE(29, DIV_LS, DivLS, 3, "d:LS a:LS b:LS", "d = a / b toward zero; b = 0, MIN / -1 are errors")    \
  VM_OPCODE(30, MOD_LS, ModLS, 3, "d:LS a:LS b:LS", "d = a % b, sign of a; b = 0, MIN % -1 are errors")     \
  VM_OPCODE(31, INC_LS, IncL, 2, "d:LS a:LS", "d += a")                                                     \
  VM_OPCODE(32, DEC_LS, DecL, 2, "d:LS a:LS", "d -= a")                                                     \
  VM_OPCODE(33, NEG_L, NegL, 2, "d:L a:L", "d = -a")                                                        \
  VM_OPCODE(34, ADD_W, AddW, 3, "d:W a:W b:W", "d = a + b, wrapping")                                       \
  VM_OPCODE(35, SUB_W, SubW, 3, "d:W a:W b:W", "d = a - b, wrapping")                                       \
  VM_OPCODE(36, MUL_W, MulW, 3, "d:W a:W b:W", "d = a * b, wrapping")                                       \
  VM_OPCODE(37, DIV_W, DivW, 3, "d:W a:W b:W", "d = a / b unsigned; b = 0 is an error")                     \
  VM_OPCODE(38, MOD_W, ModW, 3, "d:W a:W b:W", "d = a % b unsigned; b = 0 is an error")                     \
  VM_OPCODE(39, INC_W, IncW, 2, "d:W a:W", "d += a")                                                        \
  VM_OPCODE(40, DEC_W, DecW, 2, "d:W a:W", "d -= a")                                                        \
  VM_OPCODE(41, MUL_WS, MulW, 3, "d:WS a:WS b:WS", "d = a * b, wrapping")                                   \
  VM_OPCODE(42, DIV_WS, DivWS, 3, "d:WS a:WS b:WS", "d = a / b toward zero, wrapped; b = 0 is an error")    \
  VM_OPCODE(43, MOD_WS, ModWS, 3, "d:WS a:WS b:WS", "d = a % b, sign of a; b = 0 is an error")              \
  VM_OPCODE(44, INC_WS, IncW, 2, "d:WS a:WS", "d += a")                                                     \
  VM_OPCODE(45, DEC_WS, DecW, 2, "d:WS a:WS", "d -= a")                                                     \
  VM_OPCODE(46, NEG_W, NegW, 2, "d:W a:W", "d = -a")                                                        \
  VM_OPCODE(47, ADD_B, AddB, 3, "d:B a:B b:B", "d = a + b, wrapping")                                       \
  VM_OPCODE(48, SUB_B, SubB, 3, "d:B a:B b:B", "d = a - b, wrapping")                                       \
  VM_OPCODE(49, MUL_B, MulB, 3, "d:B a:B b:B", "d = a * b, wrapping")                                       \
  VM_OPCODE(50, DIV_B, DivB, 3, "d:B a:B b:B", "d = a / b unsigned; b = 0 is an error")                     \
  VM_OPCODE(51, MOD_B, ModB, 3, "d:B a:B b:B", "d = a % b unsigned; b = 0 is an error")                     \
  VM_OPCODE(52, INC_B, IncB, 2, "d:B a:B", "d += a")                                                        \
  VM_OPCODE(53, DEC_B, DecB, 2, "d:B a:B", "d -= a")                                                        \
  VM_OPCODE(54, MUL_BS, MulB, 3, "d:BS a:BS b:BS", "d = a * b, wrapping")                                   \
  VM_OPCODE(55, DIV_BS, DivBS, 3, "d:BS a:BS b:BS", "d = a / b toward zero, wrapped; b = 0 is an error")    \
  VM_OPCODE(56, MOD_BS, ModBS, 3, "d:BS a:BS b:BS", "d = a % b, sign of a; b = 0 is an error")              \
  VM_OPCODE(57, INC_BS, IncB, 2, "d:BS a:BS", "d += a")                                                     \
  VM_OPCODE(58, DEC_BS, DecB, 2, "d:BS a:BS", "d -= a")                                                     \
  VM_OPCODE(59, NEG_B, NegB, 2, "d:B a:B", "d = -a")                                                        \
  VM_OPCODE(60, ADD_S, AddS, 3, "d:S a:S b:S", "d = a + b, concatenated")                                   \
  VM_OPCODE(61, ADD_L2PTR, AddL2Ptr, 3, "d:P a:P b:LS", "d = a + b bytes; null a is an error, d = null")    \
  VM_OPCODE(62, MOV_D2D, MovD2D, 2, "d:D a:D", "d = a")                                                     \
  VM_OPCODE(63, MOV_D2F, MovD2F, 2, "d:F a:D", "d = a, nearest single")                                     \
  VM_OPCODE(64, MOV_D2L, MovD2L, 2, "d:L a:D", "d = low 32 bits of a truncated")                            \
  VM_OPCODE(65, MOV_D2W, MovD2W, 2, "d:W a:D", "d = low 16 bits of a truncated")                            \
  VM_OPCODE(66, MOV_D2B, MovD2B, 2, "d:B a:D", "d = low 8 bits of a truncated")                             \
  VM_OPCODE(67, MOV_F2D, MovF2D, 2, "d:D a:F", "d = a")                                                     \
  VM_OPCODE(68, MOV_F2F, Mov32, 2, "d:F a:F", "32-bit copy")                                                \
  VM_OPCODE(69, MOV_F2L, MovF2L, 2, "d:L a:F", "d = low 32 bits of a truncated")                            \
  VM_OPCODE(70, MOV_F2W, MovF2W, 2, "d:W a:F", "d = low 16 bits of a truncated")                            \
  VM_OPCODE(71, MOV_F2B, MovF2B, 2, "d:B a:F", "d = low 8 bits of a truncated")                             \
  VM_OPCODE(72, MOV_L2D, MovL2D, 2, "d:D a:L", "d = a unsigned")                                            \
  VM_OPCODE(73, MOV_L2F, MovL2F, 2, "d:F a:L", "d = a unsigned, nearest single")                            \
  VM_OPCODE(74, MOV_L2L, Mov32, 2, "d:L a:L", "32-bit copy")                                                \
  VM_OPCODE(75, MOV_L2W, Mov16, 2, "d:W a:L", "low 16 bits")                                                \
  VM_OPCODE(76, MOV_L2B, Mov8, 2, "d:B a:L", "low 8 bits")                                                  \
  VM_OPCODE(77, MOV_LS2D, MovLS2D, 2, "d:D a:LS", "d = a signed")                                           \
  VM_OPCODE(78, MOV_LS2F, MovLS2F, 2, "d:F a:LS", "d = a signed, nearest single")                           \
  VM_OPCODE(79, MOV_W2D, MovW2D, 2, "d:D a:W", "d = a zero-extended")                                       \
  VM_OPCODE(80, MOV_W2F, MovW2F, 2, "d:F a:W", "d = a zero-extended")                                       \
  VM_OPCODE(81, MOV_W2L, MovW2L, 2, "d:L a:W", "d = a zero-extended")                                       \
  VM_OPCODE(82, MOV_W2W, Mov16, 2, "d:W a:W", "16-bit copy")                                                \
  VM_OPCODE(83, MOV_W2B, Mov8, 2, "d:B a:W", "low 8 bits")                                                  \
  VM_OPCODE(84, MOV_WS2D, MovWS2D, 2, "d:D a:WS", "d = a sign-extended")                                    \
  VM_OPCODE(85, MOV_WS2F, MovWS2F, 2, "d:F a:WS", "d = a sign-extended")                                    \
  VM_OPCODE(86, MOV_WS2L, MovWS2L, 2, "d:L a:WS", "d = a sign-extended")                                    \
  VM_OPCODE(87, MOV_B2D, MovB2D, 2, "d:D a:B", "d = a zero-extended")                                       \
  VM_OPCODE(88, MOV_B2F, MovB2F, 2, "d:F a:B", "d = a zero-extended")                                       \
  VM_OPCODE(89, MOV_B2L, MovB2L, 2, "d:L a:B", "d = a zero-extended")                                       \
  VM_OPCODE(90, MOV_B2W, MovB2W, 2, "d:W a:B", "d = a zero-extended")                                       \
  VM_OPCODE(91, MOV_B2B, Mov8, 2, "d:B a:B", "8-bit copy")                                                  \
  VM_OPCODE(92, MOV_BS2D, MovBS2D, 2, "d:D a:BS", "d = a sign-extended")                                    \
  VM_OPCODE(93, MOV_BS2F, MovBS2F, 2, "d:F a:BS", "d = a sign-extended")                                    \
  VM_OPCODE(94, MOV_BS2L, MovBS2L, 2, "d:L a:BS", "d = a sign-extended")                                    \
  VM_OPCODE(95, MOV_BS2W, MovBS2W, 2, "d:W a:BS", "d = a sign-extended")                                    \
  VM_OPCODE(96, MOV_S2ID, MovS2ID, 2, "d:ID a:S", "d = the identifier of a's text")                         \
  VM_OPCODE(97, MOV_ID2S, MovID2S, 2, "d:S a:ID", "d = the text of a")                                      \
  VM_OPCODE(98, MOV_ID2ID, MovID2ID, 2, "d:ID a:ID", "d = a")                                               \
  VM_OPCODE(99, MOV_D2S, MovD2S, 2, "d:S a:D", "d = a formatted")                                           \
  VM_OPCODE(100, MOV_F2S, MovF2S, 2, "d:S a:F", "d = a formatted")                                          \
  VM_OPCODE(101, MOV_L2S, MovL2S, 2, "d:S a:L", "d = a formatted unsigned")                                 \
  VM_OPCODE(102, MOV_LS2S, MovLS2S, 2, "d:S a:LS", "d = a formatted signed")                                \
  VM_OPCODE(103, MOV_W2S, MovW2S, 2, "d:S a:W", "d = a formatted")                                          \
  VM_OPCODE(104, MOV_WS2S, MovWS2S, 2, "d:S a:WS", "d = a formatted")                                       \
  VM_OPCODE(105, MOV_B2S, MovB2S, 2, "d:S a:B", "d = a formatted")                                          \
  VM_OPCODE(106, MOV_BS2S, MovBS2S, 2, "d:S a:BS", "d = a formatted")                                       \
  VM_OPCODE(107, MOV_L2SP, MovL2SP, 2, "d:P a:P", "counted pointer d = a")                                  \
  VM_OPCODE(108, MOV_S, MovS, 2, "d:S a:S", "d = a")                                                        \
  VM_OPCODE(109, MOVN, MovN, 3, "d a n:L", "copy n bytes from a to d")                                      \
  VM_OPCODE(110, STOSB, StosB, 4, "d offset:L n:L byte:B", "fill n bytes at d + offset with the byte")      \
  VM_OPCODE(111, ARRAY, Array, 4, "d:P i:LS size:L base:P", "d = base + i * size; null for i < 0")          \
  VM_OPCODE(112, ARRAY_CHECK, ArrayCheck, 3, "count:L i:LS i:LS", "an i outside 0..count-1: error, i = -1") \
  VM_OPCODE(113, CMP_EQ_D, CmpEqD, 3, "d:L a:D b:D", "d = a == b")                                          \
  VM_OPCODE(114, CMP_NE_D, CmpNeD, 3, "d:L a:D b:D", "d = a != b")                                          \
  VM_OPCODE(115, CMP_GT_D, CmpGtD, 3, "d:L a:D b:D", "d = a > b")                                           \
  VM_OPCODE(116, CMP_GE_D, CmpGeD, 3, "d:L a:D b:D", "d = a >= b")                                          \
  VM_OPCODE(117, CMP_LT_D, CmpLtD, 3, "d:L a:D b:D", "d = a < b")                                           \
  VM_OPCODE(118, CMP_LE_D, CmpLeD, 3, "d:L a:D b:D", "d = a <= b")                                          \
  VM_OPCODE(119, CMP_EQ_F, CmpEqF, 3, "d:L a:F b:F", "d = a == b")                                          \
  VM_OPCODE(120, CMP_NE_F, CmpNeF, 3, "d:L a:F b:F", "d = a != b")                                          \
  VM_OPCODE(121, CMP_GT_F, CmpGtF, 3, "d:L a:F b:F", "d = a > b")                                           \
  VM_OPCODE(122, CMP_GE_F, CmpGeF, 3, "d:L a:F b:F", "d = a >= b")                                          \
  VM_OPCODE(123, CMP_LT_F, CmpLtF, 3, "d:L a:F b:F", "d = a < b")                                           \
  VM_OPCODE(124, CMP_LE_F, CmpLeF, 3, "d:L a:F b:F", "d = a <= b")                                          \
  VM_OPCODE(125, CMP_EQ_L, CmpEqL, 3, "d:L a:L b:L", "d = a == b")                                          \
  VM_OPCODE(126, CMP_NE_L, CmpNeL, 3, "d:L a:L b:L", "d = a != b")                                          \
  VM_OPCODE(127, CMP_GT_L, CmpGtL, 3, "d:L a:L b:L", "d = a > b unsigned")                                  \
  VM_OPCODE(128, CMP_GE_L, CmpGeL, 3, "d:L a:L b:L", "d = a >= b unsigned")                                 \
  VM_OPCODE(129, CMP_LT_L, CmpLtL, 3, "d:L a:L b:L", "d = a < b unsigned")                                  \
  VM_OPCODE(130, CMP_LE_L, CmpLeL, 3, "d:L a:L b:L", "d = a <= b unsigned")                                 \
  VM_OPCODE(131, CMP_GT_LS, CmpGtLS, 3, "d:L a:LS b:LS", "d = a > b signed")                                \
  VM_OPCODE(132, CMP_GE_LS, CmpGeLS, 3, "d:L a:LS b:LS", "d = a >= b signed")                               \
  VM_OPCODE(133, CMP_LT_LS, CmpLtLS, 3, "d:L a:LS b:LS", "d = a < b signed")                                \
  VM_OPCODE(134, CMP_LE_LS, CmpLeLS, 3, "d:L a:LS b:LS", "d = a <= b signed")                               \
  VM_OPCODE(135, CMP_EQ_W, CmpEqW, 3, "d:L a:W b:W", "d = a == b")                                          \
  VM_OPCODE(136, CMP_NE_W, CmpNeW, 3, "d:L a:W b:W", "d = a != b")                                          \
  VM_OPCODE(137, CMP_GT_W, CmpGtW, 3, "d:L a:W b:W", "d = a > b unsigned")                                  \
  VM_OPCODE(138, CMP_GE_W, CmpGeW, 3, "d:L a:W b:W", "d = a >= b unsigned")                                 \
  VM_OPCODE(139, CMP_LT_W, CmpLtW, 3, "d:L a:W b:W", "d = a < b unsigned")                                  \
  VM_OPCODE(140, CMP_LE_W, CmpLeW, 3, "d:L a:W b:W", "d = a <= b unsigned")                                 \
  VM_OPCODE(141, CMP_GT_WS, CmpGtWS, 3, "d:L a:WS b:WS", "d = a > b signed")                                \
  VM_OPCODE(142, CMP_GE_WS, CmpGeWS, 3, "d:L a:WS b:WS", "d = a >= b signed")                               \
  VM_OPCODE(143, CMP_LT_WS, CmpLtWS, 3, "d:L a:WS b:WS", "d = a < b signed")                                \
  VM_OPCODE(144, CMP_LE_WS, CmpLeWS, 3, "d:L a:WS b:WS", "d = a <= b signed")                               \
  VM_OPCODE(145, CMP_EQ_B, CmpEqB, 3, "d:L a:B b:B", "d = a == b")                                          \
  VM_OPCODE(146, CMP_NE_B, CmpNeB, 3, "d:L a:B b:B", "d = a != b")                                          \
  VM_OPCODE(147, CMP_GT_B, CmpGtB, 3, "d:L a:B b:B", "d = a > b unsigned")                                  \
  VM_OPCODE(148, CMP_GE_B, CmpGeB, 3, "d:L a:B b:B", "d = a >= b unsigned")                                 \
  VM_OPCODE(149, CMP_LT_B, CmpLtB, 3, "d:L a:B b:B", "d = a < b unsigned")                                  \
  VM_OPCODE(150, CMP_LE_B, CmpLeB, 3, "d:L a:B b:B", "d = a <= b unsigned")                                 \
  VM_OPCODE(151, CMP_GT_BS, CmpGtBS, 3, "d:L a:BS b:BS", "d = a > b signed")                                \
  VM_OPCODE(152, CMP_GE_BS, CmpGeBS, 3, "d:L a:BS b:BS", "d = a >= b signed")                               \
  VM_OPCODE(153, CMP_LT_BS, CmpLtBS, 3, "d:L a:BS b:BS", "d = a < b signed")                                \
  VM_OPCODE(154, CMP_LE_BS, CmpLeBS, 3, "d:L a:BS b:BS", "d = a <= b signed")                               \
  VM_OPCODE(155, CMP_EQ_S, CmpEqS, 3, "d:L a:S b:S", "d = a == b without case; 0 for a null text")          \
  VM_OPCODE(156, CMP_NE_S, CmpNeS, 3, "d:L a:S b:S", "d = a != b without case; 0 for a null text")          \
  VM_OPCODE(157, CMP_GT_S, CmpGtS, 3, "d:L a:S b:S", "d = a > b without case; 0 for a null text")           \
  VM_OPCODE(158, CMP_GE_S, CmpGeS, 3, "d:L a:S b:S", "d = a >= b without case; 0 for a null text")          \
  VM_OPCODE(159, CMP_LT_S, CmpLtS, 3, "d:L a:S b:S", "d = a < b without case; 0 for a null text")           \
  VM_OPCODE(160, CMP_LE_S, CmpLeS, 3, "d:L a:S b:S", "d = a <= b without case; 0 for a null text")          \
  VM_OPCODE(161, CMP_EQ_ID, CmpEqID, 3, "d:L a:ID b:ID", "d = a == b (same identifier)")                    \
  VM_OPCODE(162, CMP_NE_ID, CmpNeID, 3, "d:L a:ID b:ID", "d = a != b (other identifier)")                   \
  VM_OPCODE(163, CMP_GT_ID, CmpGtS, 3, "d:L a:ID b:ID", "texts compared as strings")                        \
  VM_OPCODE(164, CMP_GE_ID, CmpGeS, 3, "d:L a:ID b:ID", "texts compared as strings")                        \
  VM_OPCODE(165, CMP_LT_ID, CmpLtS, 3, "d:L a:ID b:ID", "texts compared as strings")                        \
  VM_OPCODE(166, CMP_LE_ID, CmpLeS, 3, "d:L a:ID b:ID", "texts compared as strings")                        \
  VM_OPCODE(167, LOG_AND_L, LogAndL, 3, "d:L a:L b:L", "d = a && b")                                        \
  VM_OPCODE(168, LOG_OR_L, LogOrL, 3, "d:L a:L b:L", "d = a || b")                                          \
  VM_OPCODE(169, LOG_NOT_L, LogNotL, 2, "d:L a:L", "d = !a")                                                \
  VM_OPCODE(170, LOG_AND_W, LogAndW, 3, "d:W a:W b:W", "d = a && b")                                        \
  VM_OPCODE(171, LOG_OR_W, LogOrW, 3, "d:W a:W b:W", "d = a || b")                                          \
  VM_OPCODE(172, LOG_NOT_W, LogNotW, 2, "d:W a:W", "d = !a")                                                \
  VM_OPCODE(173, LOG_AND_B, LogAndB, 3, "d:B a:B b:B", "d = a && b")                                        \
  VM_OPCODE(174, LOG_OR_B, LogOrB, 3, "d:B a:B b:B", "d = a || b")                                          \
  VM_OPCODE(175, LOG_NOT_B, LogNotB, 2, "d:B a:B", "d = !a")                                                \
  VM_OPCODE(176, BIT_AND_L, BitAndL, 3, "d:L a:L b:L", "d = a & b")                                         \
  VM_OPCODE(177, BIT_OR_L, BitOrL, 3, "d:L a:L b:L", "d = a | b")                                           \
  VM_OPCODE(178, BIT_XOR_L, BitXorL, 3, "d:L a:L b:L", "d = a ^ b")                                         \
  VM_OPCODE(179, BIT_NOT_L, BitNotL, 2, "d:L a:L", "d = ~a")                                                \
  VM_OPCODE(180, BIT_AND_W, BitAndW, 3, "d:W a:W b:W", "d = a & b")                                         \
  VM_OPCODE(181, BIT_OR_W, BitOrW, 3, "d:W a:W b:W", "d = a | b")                                           \
  VM_OPCODE(182, BIT_XOR_W, BitXorW, 3, "d:W a:W b:W", "d = a ^ b")                                         \
  VM_OPCODE(183, BIT_NOT_W, BitNotW, 2, "d:W a:W", "d = ~a")                                                \
  VM_OPCODE(184, BIT_AND_B, BitAndB, 3, "d:B a:B b:B", "d = a & b")                                         \
  VM_OPCODE(185, BIT_OR_B, BitOrB, 3, "d:B a:B b:B", "d = a | b")                                           \
  VM_OPCODE(186, BIT_XOR_B, BitXorB, 3, "d:B a:B b:B", "d = a ^ b")                                         \
  VM_OPCODE(187, BIT_NOT_B, BitNotB, 2, "d:B a:B", "d = ~a")                                                \
  VM_OPCODE(188, BIT_SHL_L, BitShlL, 3, "d:L a:L count:B", "d = a << (count % 32)")                         \
  VM_OPCODE(189, BIT_SHR_L, BitShrL, 3, "d:L a:L count:B", "d = a >> (count % 32), logical")                \
  VM_OPCODE(190, BIT_SHL_W, BitShlW, 3, "d:W a:W count:B", "d = a << (count % 32)")                         \
  VM_OPCODE(191, BIT_SHR_W, BitShrW, 3, "d:W a:W count:B", "d = a >> (count % 32), logical")                \
  VM_OPCODE(192, BIT_SHL_B, BitShlB, 3, "d:B a:B count:B", "d = a << (count % 32)")                         \
  VM_OPCODE(193, BIT_SHR_B, BitShrB, 3, "d:B a:B count:B", "d = a >> (count % 32), logical")                \
  VM_OPCODE(194, PUSH_D, PushD, 1, "a:D", "push a")                                                         \
  VM_OPCODE(195, PUSH_F, Push32, 1, "a:F", "push a in a slot")                                              \
  VM_OPCODE(196, PUSH_L, Push32, 1, "a:L", "push a in a slot")                                              \
  VM_OPCODE(197, PUSH_W, PushW, 1, "a:W", "push a in a slot")                                               \
  VM_OPCODE(198, PUSH_B, PushB, 1, "a:B", "push a in a slot")                                               \
  VM_OPCODE(199, PUSH_S, PushS, 1, "a:S", "push a new copy of string a")                                    \
  VM_OPCODE(200, PUSH_ID, PushID, 1, "a:ID", "push identifier a")                                           \
  VM_OPCODE(201, PUSH_N, PushN, 2, "a n:L", "push n bytes from a, in whole slots")                          \
  VM_OPCODE(202, PUSH_SP, PushSP, 1, "a:P", "push a counted reference to a")                                \
  VM_OPCODE(203, POP_D, PopD, 1, "d:D", "pop into d")                                                       \
  VM_OPCODE(204, POP_F, Pop32, 1, "d:F", "pop a slot into d")                                               \
  VM_OPCODE(205, POP_L, Pop32, 1, "d:L", "pop a slot into d")                                               \
  VM_OPCODE(206, POP_W, PopW, 1, "d:W", "pop a slot into d")                                                \
  VM_OPCODE(207, POP_B, PopB, 1, "d:B", "pop a slot into d")                                                \
  VM_OPCODE(208, POP_S, PopS, 1, "d:S", "pop a string into d, destroying the slot's string")                \
  VM_OPCODE(209, POP_ID, PopID, 1, "d:ID", "pop an identifier into d")                                      \
  VM_OPCODE(210, POP_N, PopN, 2, "d n:L", "pop n bytes (whole slots) into d")                               \
  VM_OPCODE(211, CALL, Call, 2, "object:P function:L", "call module function")                              \
  VM_OPCODE(212, CALL_EXTERN, CallExtern, 2, "object:P global:L", "call the engine function of a global")   \
  VM_OPCODE(213, CALL_VIRTUAL, CallVirtual, 3, "object:P typeoffset:LS function:L", "virtual script call")  \
  VM_OPCODE(214, CALL_VIRTUAL_EXTERN, CallVirtualExtern, 4, "flag:L object:P typename:L function:L",        \
            "virtual engine call")                                                                           \
  VM_OPCODE(215, CALL_SUPER, CallSuper, 3, "object:P type:L function:L", "base-class script call")          \
  VM_OPCODE(216, CALL_LATENT, CallLatent, 3, "object:P typeoffset:LS latent:L", "start a latent function")  \
  VM_OPCODE(217, CALL_NATIVE, CallNative, 4, "typeoffset:LS object:P function:L global:L",                  \
            "engine call when natives are preferred, else virtual script call")                             \
  VM_OPCODE(218, CALL_NATIVE_SUPER, CallNativeSuper, 4, "type:L object:P function:L global:L",              \
            "engine call when natives are preferred, else base-class script call")                          \
  VM_OPCODE(219, CALL_ENTER, CallEnter, 2, "locals:L remote:L", "function entry")                           \
  VM_OPCODE(220, CALL_ENTER_RPC, CallEnterRPC, 2, "locals:L remote:L", "entry of a remotely callable function") \
  VM_OPCODE(221, CALL_EXIT, CallExit, 1, "bytes:W", "drop the arguments")                                   \
  VM_OPCODE(222, RET, Ret, 0, "", "return")                                                                 \
  VM_OPCODE(223, RET_LATENT, RetLatent, 2, "object:P typeoffset:LS", "return from a latent function")       \
  VM_OPCODE(224, STATE_ENTER, StateEnter, 1, "size:L", "stack pointer = frame + size")                      \
  VM_OPCODE(225, LEA, Lea, 2, "d:P handle:H", "d = the object of the handle; stale is an error")            \
  VM_OPCODE(226, LEA2SP, Lea2SP, 2, "d:P handle:H", "counted pointer d = the object of the handle")         \
  VM_OPCODE(227, LEA_CMP, LeaCmp, 2, "d:P handle:H", "d = the object of the handle, silently")              \
  VM_OPCODE(228, LPDT, Lpdt, 2, "d:P type:L", "d = entry of the module's type list")                        \
  VM_OPCODE(229, LCSI, Lcsi, 3, "d:LS type:L state:LS", "d = a checked state index")                        \
  VM_OPCODE(230, LADDR, Laddr, 2, "d:P a", "d = the address of a")                                          \
  VM_OPCODE(231, LHANDLE, Lhandle, 2, "d:H a:P", "d = the handle of object a")                              \
  VM_OPCODE(232, LADDR_EX, LaddrEx, 2, "d:P global:L", "d = the address of a global")                       \
  VM_OPCODE(233, LRESPTR, LresPtr, 4, "d:P object:P typeoffset:LS component:L", "d = a component resource") \
  VM_OPCODE(234, GOTOSTATE, GotoState, 3, "object:P typeoffset:LS state:LS", "request a state change")      \
  VM_OPCODE(235, GOTOSTATE_NOW, GotoStateNow, 3, "object:P typeoffset:LS state:LS", "change state, suspend") \
  VM_OPCODE(236, CHECKSTATE, CheckState, 2, "object:P typeoffset:LS", "perform a pending state change")     \
  VM_OPCODE(237, SLEEP, Sleep, 4, "object:P typeoffset:LS seconds:F label:L", "sleep, suspend")             \
  VM_OPCODE(238, YIELD, Yield, 3, "object:P typeoffset:LS label:L", "yield, suspend")                       \
  VM_OPCODE(239, NEW, New, 2, "d:H type:L", "d = the handle of a new object of a module type")              \
  VM_OPCODE(240, NEW_EXTERN, NewExtern, 2, "d:H typename:L", "d = the handle of a new engine object")       \
  VM_OPCODE(241, DELETE, Delete, 2, "handle:H typeoffset:LS", "delete a script object")                     \
  VM_OPCODE(242, DELETE_EXTERN, DeleteExtern, 2, "handle:H typename:L", "delete an engine object")          \
  VM_OPCODE(243, COPY, Copy, 3, "d:P s:P type:L", "copy object s into d")                                   \
  VM_OPCODE(244, COPY_EXTERN, CopyExtern, 3, "d:P s:P typename:L", "copy object s into d")                  \
  VM_OPCODE(245, CLONE, Clone, 3, "d:H s:P type:L", "d = the handle of a copy of s")                        \
  VM_OPCODE(246, CLONE_EXTERN, CloneExtern, 3, "d:H s:P typename:L", "d = the handle of a copy of s")       \
  VM_OPCODE(247, CONSTRUCT_EXTERN, ConstructExtern, 3, "base typename:L count:L", "construct in place")     \
  VM_OPCODE(248, DESTRUCT_EXTERN, DestructExtern, 3, "base typename:L count:L", "destruct in place")        \
  VM_OPCODE(249, BRA_EQ, BraEq, 2, "condition:L distance:LS", "branch when the condition is non-zero")      \
  VM_OPCODE(250, BRA_NE, BraNe, 2, "condition:L distance:LS", "branch when the condition is zero")          \
  VM_OPCODE(251, JUMP, Jump, 1, "distance:LS", "jump")                                                      \
  VM_OPCODE(253, END, End, 0, "", "stop the run")                                                           \
  VM_OPCODE(254, RTTC_H2H, RttcH2H, 4, "target:L d:H source:L handle:H", "checked handle cast")             \
  VM_OPCODE(255, RTTC_H2PTR, RttcH2Ptr, 4, "target:L d:P source:L handle:H", "checked handle to pointer")   \
  VM_OPCODE(256, RTTC_PTR2H, RttcPtr2H, 4, "target:L d:H source:L pointer:P", "checked pointer to handle")  \
  VM_OPCODE(257, RTTC_PTR2PTR, RttcPtr2Ptr, 4, "target:L d:P source:L pointer:P", "checked pointer cast")   \
  VM_OPCODE(258, TRACE_ON, TraceOn, 1, "kind:L", "kind 1 decode, 3 execute tracing on")                     \
  VM_OPCODE(259, TRACE_OFF, TraceOff, 1, "kind:L", "kind 1 decode, 3 execute tracing off")                  \
  VM_OPCODE(260, BREAK, Break, 0, "", "nothing")                                                            \
  VM_OPCODE(261, CHECKPOINT, Checkpoint, 0, "", "report the checkpoint and run the covered instruction")   \
  VM_OPCODE(262, CALL_IMPORTED, CallImported, 2, "object:P global:L",                                         \
            "script call of another module's function, named by a global")                                   \
  VM_OPCODE(263, ARRAY_AT_1, ArrayAt1, 4, "d:P a i:LS count:L",                                               \
            "d = a + i, 1-byte elements; an i outside 0..count-1: error, d = null")                           \
  VM_OPCODE(264, ARRAY_AT_4, ArrayAt4, 4, "d:P a i:LS count:L",                                               \
            "d = a + 4 * i, 4-byte elements; an i outside 0..count-1: error, d = null")                       \
  VM_OPCODE(265, ARRAY_AT_8, ArrayAt8, 4, "d:P a i:LS count:L",                                               \
            "d = a + 8 * i, 8-byte elements; an i outside 0..count-1: error, d = null")                       \
  VM_OPCODE(266, BRA_NOT_EQ_L, BraNotEqL, 3, "a:L b:L distance:LS", "branch unless a == b")                 \
  VM_OPCODE(267, BRA_NOT_NE_L, BraNotNeL, 3, "a:L b:L distance:LS", "branch unless a != b")                 \
  VM_OPCODE(268, BRA_NOT_GT_LS, BraNotGtLS, 3, "a:LS b:LS distance:LS", "branch unless a > b, signed")      \
  VM_OPCODE(269, BRA_NOT_GE_LS, BraNotGeLS, 3, "a:LS b:LS distance:LS", "branch unless a >= b, signed")     \
  VM_OPCODE(270, BRA_NOT_LT_LS, BraNotLtLS, 3, "a:LS b:LS distance:LS", "branch unless a < b, signed")      \
  VM_OPCODE(271, BRA_NOT_LE_LS, BraNotLeLS, 3, "a:LS b:LS distance:LS", "branch unless a <= b, signed")    \
  VM_OPCODE(272, PUSH2_L, Push2L, 2, "a:L b:L", "push a, then b, each in a slot")                           \
  VM_OPCODE(273, CALL_EXIT_L, CallExitL, 2, "d:L bytes:W", "pop the result slot into d, drop the arguments") \
  VM_OPCODE(274, ADD_BRA_LT_LS, AddBraLtLS, 4, "d:LS step:LS limit:LS distance:LS",                          \
            "d += step; branch while d < limit, signed")                                                     \
  VM_OPCODE(275, ADD_BRA_LE_LS, AddBraLeLS, 4, "d:LS step:LS limit:LS distance:LS",                          \
            "d += step; branch while d <= limit, signed")                                                    \
  VM_OPCODE(276, ADD_BRA_GT_LS, AddBraGtLS, 4, "d:LS step:LS limit:LS distance:LS",                          \
            "d += step; branch while d > limit, signed")                                                     \
  VM_OPCODE(277, ADD_BRA_GE_LS, AddBraGeLS, 4, "d:LS step:LS limit:LS distance:LS",                          \
            "d += step; branch while d >= limit, signed")                                                    \
  VM_OPCODE(278, PUSH_ADD_L, PushAddL, 2, "a:L b:L", "push a + b in a slot, wrapping")                       \
  VM_OPCODE(279, PUSH_SUB_L, PushSubL, 2, "a:L b:L", "push a - b in a slot, wrapping")                     \
  VM_OPCODE(280, STORE_AT_1, StoreAt1, 4, "a i:LS count:L v:B",                                               \
            "a[i] = v, 1-byte elements; an i outside 0..count-1: error, nothing stored")                      \
  VM_OPCODE(281, STORE_AT_4, StoreAt4, 4, "a i:LS count:L v:L",                                               \
            "a[i] = v, 4-byte elements; an i outside 0..count-1: error, nothing stored")                      \
  VM_OPCODE(282, LOAD_AT_1, LoadAt1, 4, "d:L a i:LS count:L",                                                 \
            "d = a[i] zero-extended, 1-byte elements; an i outside 0..count-1: error, d = 0")                 \
  VM_OPCODE(283, LOAD_AT_4, LoadAt4, 4, "d:L a i:LS count:L",                                                 \
            "d = a[i], 4-byte elements; an i outside 0..count-1: error, d = 0")                               \
  VM_OPCODE(284, LOAD_AT_S, LoadAtS, 4, "d:S a i:LS count:L",                                                 \
            "d = a[i], string elements; an i outside 0..count-1: error, d unchanged")                            \
  VM_OPCODE(285, RET_L, RetL, 2, "d:L a:L", "d = a (a 4-byte result into its slot), then return as OP_RET")

#include "core/base/Types.h"

// The opcode numbers: OP_ADD_L, ...
enum EOpcode : UWORD {
// Turns one table line into one enumerator and drops the other four parameters. The line for 21
// becomes OP_ADD_L = 21. The name is used only next to ##, so it is pasted as written and not
// macro-expanded first: a macro called DELETE in some other header does not change OP_DELETE. The
// prefix also matters because the enum is unscoped, so its enumerators land in the surrounding
// scope, where bare names such as NEW, COPY or BREAK could easily clash. Opcodes that share a
// handler still get separate enumerators: MUL_L is 23 and MUL_LS is 28, although both name MulL.
#define VM_OPCODE_ENUM_(iNumber, Name, Handler, ctOperands, strOperands, strEffect) OP_##Name = iNumber,
  VM_OPCODE_TABLE(VM_OPCODE_ENUM_)
#undef VM_OPCODE_ENUM_
};

// The size of the opcode table; entry 252 is empty.
inline constexpr INDEX VM_OPCODE_COUNT = 286;
// The value lies between JUMP (251) and END (253), inside the range 0..VM_OPCODE_COUNT - 1, so a
// range check against the count does not by itself filter it out. It has no OP_ enumerator, and
// this constant is the name to use for it. The gap must stay free: giving 252 to a real opcode
// would make that opcode indistinguishable from an entry instruction that still holds the
// placeholder. In vmGetDistanceOperand the value matches no case and gives -1, the same as an
// opcode without a distance.
inline constexpr UWORD VM_OPCODE_PLACEHOLDER = 252;

// The operand named "distance" in an operand text of the table, -1 when it has none.
constexpr INDEX vmDistanceOperandIn(const char *strOperands) {
  // Counts the words passed so far, so while a word is being examined this is its zero-based
  // operand index. The text must be a non-null, zero-terminated string with its operands separated
  // by spaces; a tab or comma would not end a word and the words after it would be counted
  // wrongly. The index is right only as long as the text lists the operands in the order of the
  // instruction, one word each, including those without a type such as the "a" in "d:P a i:LS
  // count:L".
  INDEX iOperand = 0;
  // The loop header has no step because the body moves pch itself: first over the spaces before a
  // word, then over the word. A pass that neither returns nor breaks starts its word on a
  // character that is neither a space nor the terminator, so the last inner loop consumes at least
  // one character and the scan must end. For an opcode without operands, such as RET with the text
  // "", the body does not run at all and the result is -1.
  for (const char *pch = strOperands; *pch != 0;) {
    while (*pch == ' ') pch++;
    // Reached when only spaces were left after the last operand, or when the text holds nothing
    // but spaces. The loop condition was tested before the spaces were skipped, so the end of the
    // text has to be tested again here. Leaving now keeps iOperand from counting a word that does
    // not exist; control then goes to the common -1 below.
    if (*pch == 0) break;
    // Set again for every word, because the comparison below advances this pointer. Words that
    // begin with "d" are common: after "d:LS" it stands on "istance", and without a fresh start
    // the next word would be compared with that remainder and a real "distance" would be missed.
    // The comparison is written out by hand since the function has to work in constant
    // expressions, where the C library's strcmp and strncmp cannot be relied on.
    const char *strName = "distance";
    // A second cursor for the comparison, so pch stays on the start of the word and the skip
    // further down does the same work whether nothing, a part or all of the name matched. The name
    // contains no space, so this cursor cannot get past the end of its word into the next operand.
    const char *pchWord = pch;
    // The end of the name has to be tested first. When "distance" is the last word and has no type
    // letters, both pointers arrive at a zero terminator together; the two characters are then
    // equal, and the equality test alone would carry on beyond both strings. The end of the
    // operand text needs no test of its own, because a terminator there differs from every
    // character of the name and stops the loop.
    while (*strName != 0 && *pchWord == *strName) {
      // Both pointers move in step, so how far strName got tells how much of the name matched. For
      // "distance:LS" eight steps leave pchWord on ':' and strName on its terminator, a full
      // match. For "d:L" one step is made, then ':' is compared with 'i' and the loop stops with
      // strName on "istance". For "step:LS" not a single step is made.
      pchWord++;
      strName++;
    }
    // A match needs both halves of this test. The first demands that the whole name was used up,
    // which rules out a shorter word such as "d" or "dist". The second demands that the operand's
    // name ends here too, at its type, at the next operand or at the end of the text; a longer
    // name such as "distances:LS" would stop on 's' and be passed over. The comparison is
    // case-sensitive, and the first matching word wins, so an instruction is taken to have one
    // distance operand at most.
    if (*strName == 0 && (*pchWord == ':' || *pchWord == ' ' || *pchWord == 0)) return iOperand;
    while (*pch != ' ' && *pch != 0) pch++;
    // Done only after the whole word, type letters included, has been skipped, so the count goes
    // up once per operand. For BRA_NOT_EQ_L with "a:L b:L distance:LS" the words "a:L" and "b:L"
    // raise it to 2, and the third pass returns 2. Names need not be unique for this to work:
    // ARRAY_CHECK has two operands called "i", and each of them counts.
    iOperand++;
  }
  // The value has to be negative because 0 is a real answer: JUMP has its distance in operand 0.
  // Callers must therefore compare with -1 or test for a negative result; treating the result as
  // true or false would take JUMP for an opcode without a distance and take every non-branch for a
  // branch. It must also be tested before it is used as an operand index.
  return -1;
}
// The operand of a branch that holds its distance (a constant, counted from the end of the instruction): the
// table is the one list of the branches.
constexpr INDEX vmGetDistanceOperand(UWORD uwOpcode) {
  // Selects by the opcode number itself, so neither the order of the table lines nor the gap at
  // 252 matters. The parameter is a plain UWORD and not an EOpcode, so a word read from code can
  // be passed without a cast, as can an OP_ enumerator, which converts implicitly. Numbers that
  // are not in the table are accepted as well and reach the default. The answer is the same -1 for
  // an unknown number and for a known opcode that does not branch, so this function cannot serve
  // as a test for a valid opcode.
  switch (uwOpcode) {
// Makes one case out of a table line and hands only its operand text to the scan, so wording in
// the effect text has no influence. This gives the operand name "distance" a meaning: a new branch
// must use exactly that word, and renaming it in an existing line makes the opcode look like one
// that does not branch, without a compile error unless the assertion below covers that opcode.
// SLEEP and YIELD call their operand "label" and so give -1, although they too deal with a place
// in the code.
#define VM_OPCODE_DISTANCE_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                       \
  case iNumber: return vmDistanceOperandIn(strOperands);
    // Expands to 285 cases, for the numbers 0 to 285 without 252. The ones that find a distance
    // are JUMP at operand 0, BRA_EQ and BRA_NE at operand 1, the BRA_NOT_ group (266 to 271) at
    // operand 2 and the ADD_BRA_ group (274 to 277) at operand 3. A new branch needs no entry
    // here, since its table line supplies the case. Because the labels are the raw numbers, two
    // table lines with the same number stop the build at this switch.
    VM_OPCODE_TABLE(VM_OPCODE_DISTANCE_)
#undef VM_OPCODE_DISTANCE_
  default: return -1;
  }
}
// Checked wherever the header is compiled, so an edit to these table lines or to the scan that
// moves a distance stops the build. The four opcodes stand for different paths: a match in the
// first word, a match after one skipped word, a match in the last of four words, and no match.
// ADD_BRA_LE_LS has the text "d:LS step:LS limit:LS distance:LS": its first word matches one
// letter and is dropped, two more are skipped, and the fourth gives 3. ADD_L also begins with a
// "d" operand and must still give -1. The assertion also requires both functions to remain usable
// in constant expressions.
static_assert(vmGetDistanceOperand(OP_JUMP) == 0 && vmGetDistanceOperand(OP_BRA_EQ) == 1 &&
              vmGetDistanceOperand(OP_ADD_BRA_LE_LS) == 3 && vmGetDistanceOperand(OP_ADD_L) == -1);
