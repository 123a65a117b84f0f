object ANICursorListEditorDlg: TANICursorListEditorDlg
  Left = 214
  Top = 226
  BorderStyle = bsDialog
  Caption = 'ANICursorList editor'
  ClientHeight = 151
  ClientWidth = 543
  OnCreate = FormCreate
  OnShow = FormShow
  object Label1: TLabel
    Left = 32
    Top = 2
    Width = 21
    Height = 13
    Caption = 'Icon'
  end
  object SpeedButtonUp: TSpeedButton
    Left = 472
    Top = 84
    Width = 25
    Height = 25
    Hint = 'Move up'
    Enabled = False
    OnClick = SpeedButtonUpClick
  end
  object SpeedButtonDown: TSpeedButton
    Left = 508
    Top = 84
    Width = 25
    Height = 25
    Hint = 'Move down'
    Enabled = False
    OnClick = SpeedButtonDownClick
  end
  object StringGrid: TStringGrid
    Left = 0
    Top = 16
    Width = 457
    Height = 135
    ColCount = 4
    DefaultColWidth = 126
    DefaultRowHeight = 32
    FixedCols = 0
    RowCount = 10
    FixedRows = 0
    TabOrder = 0
    OnClick = StringGridClick
    OnDrawCell = StringGridDrawCell
  end
  object ButtonAdd: TButton
    Left = 464
    Top = 16
    Width = 75
    Height = 25
    Caption = '&Add'
    TabOrder = 1
    OnClick = ButtonAddClick
  end
  object ButtonDelete: TButton
    Left = 464
    Top = 48
    Width = 75
    Height = 25
    Caption = '&Delete'
    TabOrder = 2
    OnClick = ButtonDeleteClick
  end
  object ButtonClose: TButton
    Left = 464
    Top = 126
    Width = 75
    Height = 25
    Caption = 'Close'
    ModalResult = 1
    TabOrder = 3
  end
  object OpenDialog: TOpenDialog
    DefaultExt = 'ani'
    Filter = 'Animated cursors|*.ani'
    Title = 'Add animated cursors'
    Left = 488
    Top = 80
  end
end
