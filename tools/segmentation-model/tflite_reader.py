"""Minimal reader of the TFLite flatbuffer: just the tables the converter needs.

Field slots follow the order of the TFLite schema (slot n sits at vtable offset 4 + 2n).
"""
import struct

import flatbuffers
from flatbuffers import number_types as N
from flatbuffers.table import Table
import numpy as np

# BuiltinOperator codes used by the segmentation model.
ADD = 0
AVERAGE_POOL_2D = 1
CONV_2D = 3
DEPTHWISE_CONV_2D = 4
DEQUANTIZE = 6
LOGISTIC = 14
MUL = 18
RELU = 19
RESIZE_BILINEAR = 23
CUSTOM = 32
HARD_SWISH = 117

BUILTIN_NAMES = {ADD: "ADD", AVERAGE_POOL_2D: "AVERAGE_POOL_2D", CONV_2D: "CONV_2D",
                 DEPTHWISE_CONV_2D: "DEPTHWISE_CONV_2D", DEQUANTIZE: "DEQUANTIZE",
                 LOGISTIC: "LOGISTIC", MUL: "MUL", RELU: "RELU",
                 RESIZE_BILINEAR: "RESIZE_BILINEAR", CUSTOM: "CUSTOM", HARD_SWISH: "HARD_SWISH"}

# TensorType
FLOAT32 = 0
FLOAT16 = 1
INT32 = 2
UINT8 = 3
INT64 = 4
TENSOR_DTYPES = {FLOAT32: np.float32, FLOAT16: np.float16, INT32: np.int32,
                 UINT8: np.uint8, INT64: np.int64}

# Padding and fused activation enums.
PADDING_SAME = 0
PADDING_VALID = 1
ACT_NONE = 0
ACT_RELU = 1
ACT_RELU_N1_TO_1 = 2
ACT_RELU6 = 3
ACT_TANH = 4


class FormatError(Exception):
    pass


class _T:
    """A flatbuffer table with slot-indexed accessors."""

    def __init__(self, buf, pos):
        self.t = Table(buf, pos)

    def _off(self, slot):
        return self.t.Offset(4 + 2 * slot)

    def scalar(self, slot, flags, default=0):
        o = self._off(slot)
        return self.t.Get(flags, o + self.t.Pos) if o else default

    def string(self, slot):
        o = self._off(slot)
        return self.t.String(o + self.t.Pos).decode("utf-8", "replace") if o else None

    def table(self, slot):
        o = self._off(slot)
        if not o:
            return None
        return _T(self.t.Bytes, self.t.Indirect(o + self.t.Pos))

    def tables(self, slot):
        o = self._off(slot)
        if not o:
            return []
        n = self.t.VectorLen(o)
        start = self.t.Vector(o)
        if start + 4 * n > len(self.t.Bytes):
            raise FormatError("table vector runs past the end of the file")
        return [_T(self.t.Bytes, self.t.Indirect(start + 4 * i)) for i in range(n)]

    def vector(self, slot, flags):
        o = self._off(slot)
        if not o:
            return None
        n = self.t.VectorLen(o)
        start = self.t.Vector(o)
        end = start + n * flags.bytewidth
        if end > len(self.t.Bytes):
            raise FormatError("vector runs past the end of the file")
        return np.frombuffer(bytes(self.t.Bytes[start:end]), dtype=_np(flags))


def _np(flags):
    return {N.Int32Flags: np.int32, N.Uint32Flags: np.uint32, N.Uint8Flags: np.uint8,
            N.Int8Flags: np.int8, N.Int64Flags: np.int64}[flags]


class Tensor:
    def __init__(self, index, shape, dtype, data, name):
        self.index = index
        self.shape = tuple(int(s) for s in shape)
        self.dtype = dtype
        self.data = data  # numpy array (constant) or None
        self.name = name


class Operator:
    def __init__(self, op, custom, inputs, outputs, options, custom_options):
        self.op = op
        self.custom = custom
        self.inputs = [int(i) for i in inputs]
        self.outputs = [int(o) for o in outputs]
        self.options = options  # dict
        self.custom_options = custom_options

    @property
    def name(self):
        return self.custom if self.op == CUSTOM else BUILTIN_NAMES.get(self.op, str(self.op))


class Graph:
    def __init__(self, tensors, inputs, outputs, operators):
        self.tensors = tensors
        self.inputs = inputs
        self.outputs = outputs
        self.operators = operators


def _options(op, t):
    """Decodes the builtin options table of the ops the model uses."""
    g = (lambda s, f, d=0: t.scalar(s, f, d)) if t is not None else (lambda s, f, d=0: d)
    B, I = N.Int8Flags, N.Int32Flags
    if op == CONV_2D:
        return dict(padding=g(0, B), stride_w=g(1, I), stride_h=g(2, I), activation=g(3, B),
                    dilation_w=g(4, I, 1), dilation_h=g(5, I, 1))
    if op == DEPTHWISE_CONV_2D:
        return dict(padding=g(0, B), stride_w=g(1, I), stride_h=g(2, I), depth_multiplier=g(3, I),
                    activation=g(4, B), dilation_w=g(5, I, 1), dilation_h=g(6, I, 1))
    if op == AVERAGE_POOL_2D:
        return dict(padding=g(0, B), stride_w=g(1, I), stride_h=g(2, I), filter_w=g(3, I),
                    filter_h=g(4, I), activation=g(5, B))
    if op == ADD:
        return dict(activation=g(0, B))
    if op == MUL:
        return dict(activation=g(0, B))
    if op == RESIZE_BILINEAR:
        return dict(align_corners=bool(g(2, N.BoolFlags)), half_pixel_centers=bool(g(3, N.BoolFlags)))
    return {}


def read(data):
    """Parses a .tflite file's bytes into a Graph of its first subgraph."""
    buf = bytearray(data)
    if len(buf) < 8 or bytes(buf[4:8]) != b"TFL3":
        raise FormatError("not a TFLite flatbuffer (no TFL3 identifier)")
    try:
        root = flatbuffers.encode.Get(N.UOffsetTFlags.packer_type, buf, 0)
        model = _T(buf, root)
        codes = []
        for c in model.tables(1):
            deprecated = c.scalar(0, N.Int8Flags)
            builtin = c.scalar(3, N.Int32Flags)
            codes.append((max(deprecated, builtin), c.string(1)))
        buffers = [b.vector(0, N.Uint8Flags) for b in model.tables(4)]
        subgraphs = model.tables(2)
        if not subgraphs:
            raise FormatError("model has no subgraph")
        sg = subgraphs[0]
        tensors = []
        for i, t in enumerate(sg.tables(0)):
            shape = t.vector(0, N.Int32Flags)
            ttype = t.scalar(1, N.Int8Flags)
            bidx = t.scalar(2, N.Uint32Flags)
            name = t.string(3) or f"t{i}"
            if ttype not in TENSOR_DTYPES:
                raise FormatError(f"tensor {name}: unsupported type {ttype}")
            dtype = TENSOR_DTYPES[ttype]
            shape = () if shape is None else tuple(shape)
            raw = buffers[bidx] if bidx < len(buffers) else None
            data = None
            if raw is not None and len(raw):
                count = int(np.prod(shape)) if shape else 1
                if len(raw) != count * np.dtype(dtype).itemsize:
                    raise FormatError(f"tensor {name}: buffer size {len(raw)} does not match shape {shape}")
                data = np.frombuffer(raw.tobytes(), dtype=dtype).reshape(shape)
            tensors.append(Tensor(i, shape, dtype, data, name))
        inputs = [int(i) for i in sg.vector(1, N.Int32Flags)]
        outputs = [int(i) for i in sg.vector(2, N.Int32Flags)]
        ops = []
        for o in sg.tables(3):
            idx = o.scalar(0, N.Uint32Flags)
            if idx >= len(codes):
                raise FormatError(f"operator code index {idx} out of range")
            code, custom = codes[idx]
            ins = o.vector(1, N.Int32Flags)
            outs = o.vector(2, N.Int32Flags)
            opts = o.table(4)
            copts = o.vector(5, N.Uint8Flags)
            ops.append(Operator(code, custom, [] if ins is None else ins, [] if outs is None else outs,
                                _options(code, opts), None if copts is None else copts.tobytes()))
        for op in ops:
            for i in op.inputs + op.outputs:
                if i >= len(tensors):
                    raise FormatError(f"{op.name}: tensor index {i} out of range")
        return Graph(tensors, inputs, outputs, ops)
    except (IndexError, ValueError, TypeError, KeyError, OverflowError, struct.error) as e:
        raise FormatError(f"malformed TFLite file: {e}") from e
